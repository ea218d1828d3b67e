// Takes identifiers from one sequence of a test database and prints each
// to a file as soon as it has it, for the sequence tests that run several
// processes at once or end one with SIGKILL.
//
//   seqgen_helper ENGINE TABLE SEQUENCE COUNT OUTPUT LOGDIR [DELAY_US [HOLD_AFTER [PARTNER]]]
//
// Starts the library on ENGINE ("sqlite", "pg", "mariadb"; the database
// environment from ORV_DB_DIR), defines TABLE with an integer column whose
// generator is SEQUENCE, primes it (SequenceGenerator) and then takes COUNT
// identifiers with GenerateID (0: until it is ended), waiting DELAY_US
// microseconds after each. OUTPUT gets one identifier per line, flushed at
// once, and "DONE" after the last; "FAILED <reason>" ends it early.
// Exits 0 after DONE, 1 otherwise.
// With HOLD_AFTER (above 0) it stops after that many identifiers, writes
// "HOLDING" and waits to be ended (a test kills it then, between two
// identifiers); it ends itself with its parent, or after ten minutes.
// With PARTNER (the OUTPUT of another helper on the same sequence) the two
// meet twice, so that both are inside their loops at once: after start-up
// it writes "READY" and waits for the partner's "READY" before its first
// identifier, and after half of COUNT it writes "HALFWAY" and waits for
// the partner's "HALFWAY" ("FAILED partner ..." when the partner fails or
// does not come within two minutes).
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/db/library_session.h"

namespace {

/* Writes word to out and waits until the partner's output holds it as a
 * line; false when the partner failed or two minutes passed. */
bool Meet(FILE* out, const char* partner, const std::string& word) {
    fprintf(out, "%s\n", word.c_str());
    fflush(out);
    for (int waited = 0; waited < 120000; waited += 2) {
        std::ifstream in(partner);
        std::stringstream text;
        text << in.rdbuf();
        const std::string got = "\n" + text.str();
        if (got.find("\n" + word + "\n") != std::string::npos) return true;
        if (got.find("\nFAILED") != std::string::npos) return false;
        usleep(2000);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orv;
    using namespace orv::test;
    if (argc < 7) {
        fprintf(stderr, "usage: %s ENGINE TABLE SEQUENCE COUNT OUTPUT LOGDIR [DELAY_US [HOLD_AFTER [PARTNER]]]\n",
                argv[0]);
        return 2;
    }
    const std::string engine = argv[1], table = argv[2], sequence = argv[3];
    const long count = strtol(argv[4], nullptr, 10);
    const long delay = argc > 7 ? strtol(argv[7], nullptr, 10) : 0;
    const long holdAfter = argc > 8 ? strtol(argv[8], nullptr, 10) : 0;
    const char* partner = argc > 9 ? argv[9] : nullptr;
    const pid_t parent = getppid();
    if (holdAfter > 0) prctl(PR_SET_PDEATHSIG, SIGKILL);
    FILE* out = fopen(argv[5], "w");
    if (out == nullptr) return 1;
    auto fail = [&](const std::string& reason) {
        fprintf(out, "FAILED %s\n", reason.c_str());
        fclose(out);
        return 1;
    };
    std::string error;
    if (!LoadDbEnvironment(&error)) return fail(error);
    LibrarySession session;
    if (!session.Start(DbContextNamed(engine), argv[6], &error)) return fail(error);
    if (!session.Define(table, {{"ID", ORV_SQL_INT, 0, sequence}})) return fail("define");
    if (!SequenceGenerator()) return fail("SequenceGenerator");
    const ColumnDefnEntry* column = GetColumnDefnEntry(table.c_str(), "ID");
    if (partner != nullptr && !Meet(out, partner, "READY")) return fail("partner not ready");
    for (long i = 0; count == 0 || i < count; ++i) {
        int32_t id = GenerateID(table.c_str(), column);
        if (id < 0) return fail("GenerateID");
        fprintf(out, "%d\n", id);
        fflush(out);
        if (partner != nullptr && i + 1 == count / 2 && !Meet(out, partner, "HALFWAY")) {
            return fail("partner not halfway");
        }
        if (delay > 0) usleep(static_cast<useconds_t>(delay));
        if (holdAfter > 0 && i + 1 == holdAfter) {
            fprintf(out, "HOLDING\n");
            fflush(out);
            for (int s = 0; s < 600 && getppid() == parent; ++s) sleep(1);
            return fail("not ended while holding");
        }
    }
    fprintf(out, "DONE\n");
    fclose(out);
    session.Stop();
    return 0;
}
