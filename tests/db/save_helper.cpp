// Saves a row document of two tables (a parent and its children, nested)
// with SaveDataInXML in a process of its own, for the save fault tests that
// end it with SIGKILL in the middle of the save or restart its server then.
//
//   save_helper ENGINE DOCUMENT PARENT CHILD LOGDIR OUTPUT [RETRY_FILE]
//
// Starts the library on ENGINE (a context name of tests/db/db_context.h;
// the database environment from ORV_DB_DIR), logging at TRACE to
// LOGDIR/velkra.log, defines PARENT (PID integer, NAME text) and CHILD
// (CID integer, PID integer referring to PARENT, NAME text), whose tables
// the test made, and writes to OUTPUT, flushed at once:
//   SAVING                          before SaveDataInXML
//   SAVED <0|1> <rows> <reason>     its result and its save report
//   UNSAVED <n>                     rows of the two relvars not stored
// When the save failed and RETRY_FILE is given, it waits for that file to
// appear and saves the relvars again (SaveAllTables):
//   AGAIN <0|1> <rows>
//   UNSAVED <n>
// and then DONE. "FAILED <reason>" ends it early. It ends itself with its
// parent, or after ten minutes of waiting.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "persist/save_report.h"
#include "tests/db/library_session.h"

namespace {

int32_t Unsaved(const std::string& table) {
    int32_t n = 0;
    for (const orv::RowObject* row : orv::test::RowsOf(table)) n += row->state != orv::kRowStored ? 1 : 0;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orv;
    using namespace orv::test;
    if (argc < 7) {
        fprintf(stderr, "usage: %s ENGINE DOCUMENT PARENT CHILD LOGDIR OUTPUT [RETRY_FILE]\n", argv[0]);
        return 2;
    }
    const std::string engine = argv[1], document = argv[2], parent = argv[3], child = argv[4];
    const std::string retryFile = argc > 7 ? argv[7] : "";
    const pid_t parentProcess = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    FILE* out = fopen(argv[6], "w");
    if (out == nullptr) return 1;
    auto say = [&](const std::string& line) {
        fprintf(out, "%s\n", line.c_str());
        fflush(out);
    };
    auto fail = [&](const std::string& reason) {
        say("FAILED " + reason);
        fclose(out);
        return 1;
    };
    std::string error;
    if (!LoadDbEnvironment(&error)) return fail(error);
    DbContext db;
    bool found = false;
    for (const std::vector<DbContext>& list : {AllDbContextsWithFirebird(), AllDbContextsWithFirebirdServer()}) {
        for (const DbContext& c : list) {
            if (c.name == engine && !found) {
                db = c;
                found = true;
            }
        }
    }
    if (!found) return fail("unknown engine " + engine);
    LibrarySession session;
    if (!session.Start(db, argv[5], &error)) return fail(error);
    if (!session.Define(parent, {{"PID", ORV_SQL_INT}, {"NAME", ORV_SQL_CHAR, 20}}) ||
        !session.Define(child, {{"CID", ORV_SQL_INT}, {"PID", ORV_SQL_INT}, {"NAME", ORV_SQL_CHAR, 20}}) ||
        !LibrarySession::AddForeignKey(child, "PID", parent, "PID")) {
        return fail("define");
    }
    say("SAVING");
    const bool saved = SaveDataInXML(document.c_str());
    say("SAVED " + std::to_string(saved ? 1 : 0) + " " + std::to_string(LastSaveReport().failedRows) + " " +
        LastSaveReport().reason);
    say("UNSAVED " + std::to_string(Unsaved(parent) + Unsaved(child)));
    if (!saved && !retryFile.empty()) {
        for (int s = 0; s < 6000 && access(retryFile.c_str(), F_OK) != 0; ++s) {
            if (getppid() != parentProcess) return fail("parent gone");
            usleep(100000);
        }
        const bool again = SaveAllTables();
        say("AGAIN " + std::to_string(again ? 1 : 0) + " " + std::to_string(LastSaveReport().failedRows));
        say("UNSAVED " + std::to_string(Unsaved(parent) + Unsaved(child)));
    }
    say("DONE");
    fclose(out);
    session.Stop();
    return 0;
}
