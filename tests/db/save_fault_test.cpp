// Faults in the middle of a save, through real processes: the helper
// program (save_helper.cpp) saves a row document of 20,000 rows (200
// parents, each with 99 children nested in it) with SaveDataInXML. Ended
// with SIGKILL in the middle of its save, it leaves all of its rows or
// none, and a second run stores them once. Its database server restarted in
// the middle of the save (engines with a server of their own), the save
// fails and says so, the rows keep their state, and saving them again
// stores each once. On every engine of the shared suite, Firebird's
// embedded engine and its server too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "agent/log.h"
#include "tests/db/db_context.h"
#include "tests/support/test_support.h"

namespace orv::test {
namespace {

constexpr int kParents = 200;
constexpr int kChildrenEach = 99;
constexpr int kRows = kParents * (kChildrenEach + 1);

/* Every engine of the run, Firebird embedded and Firebird's server too. */
std::vector<DbContext> SaveFaultContexts() {
    std::vector<DbContext> all = AllDbContextsWithFirebird();
    for (const DbContext& c : AllDbContextsWithFirebirdServer()) {
        if (c.name == "fbserver") all.push_back(c);
    }
    return all;
}

/* Counts the lines holding a text in a growing file, reading only what
 * was added since the last call. */
class LineCounter {
public:
    LineCounter(std::string path, std::string what) : path_(std::move(path)), what_(std::move(what)) {}
    size_t Count() {
        std::ifstream in(path_, std::ios::binary);
        if (!in) return count_;
        in.seekg(static_cast<std::streamoff>(offset_));
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof()) break;  // a line still being written: read it next time
            offset_ += line.size() + 1;
            if (line.find(what_) != std::string::npos) ++count_;
        }
        return count_;
    }

private:
    std::string path_, what_;
    size_t offset_ = 0;
    size_t count_ = 0;
};

class SaveFaultTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure()) return;
        parent_ = TableName("fparent");
        child_ = TableName("fchild");
        ASSERT_TRUE(sql_.Connect(Db())) << sql_.LastError();
        const std::string integer = Db().types.integer, text = Db().types.Varchar(20);
        ASSERT_TRUE(sql_.Exec("create table " + parent_ + " (PID " + integer + " primary key, NAME " + text + ")"))
            << sql_.LastError();
        ASSERT_TRUE(sql_.Exec("create table " + child_ + " (CID " + integer + " primary key, PID " + integer +
                              " not null references " + parent_ + "(PID), NAME " + text + ")"))
            << sql_.LastError();
        std::string doc = "<Rows>\n";
        int cid = 0;
        for (int p = 1; p <= kParents; ++p) {
            doc += "<" + parent_ + " PID=\"" + std::to_string(p) + "\" NAME=\"parent " + std::to_string(p) + "\">\n";
            for (int c = 0; c < kChildrenEach; ++c) {
                ++cid;
                doc += "<" + child_ + " CID=\"" + std::to_string(cid) + "\" NAME=\"child " + std::to_string(cid) +
                       "\"/>\n";
            }
            doc += "</" + parent_ + ">\n";
        }
        WriteFile(dir_ / "rows.xml", doc + "</Rows>\n");
    }
    void TearDown() override {
        if (!sql_.Connected()) return;
        sql_.Exec(Db().DropTableSql(child_));
        sql_.Exec(Db().DropTableSql(parent_));
    }

    /* Starts the helper for run (its log folder dir_/log_<run>). */
    pid_t StartHelper(const std::string& run, bool retry) {
        MakeDirectoryPath((dir_ / ("log_" + run)).c_str());
        std::vector<std::string> args = {Db().name, dir_ / "rows.xml", parent_, child_, dir_ / ("log_" + run),
                                         dir_ / ("out_" + run + ".txt")};
        if (retry) args.push_back(dir_ / ("retry_" + run));
        return StartProgram(ORV_SAVE_HELPER, args);
    }
    std::string Output(const std::string& run) { return ReadFile(dir_ / ("out_" + run + ".txt")); }
    std::string Log(const std::string& run) { return ReadFile(dir_ / ("log_" + run) + "/velkra.log"); }

    /* Waits until the helper of run has begun its save's transaction and
     * run `statements` statements in it. False when its save ended first
     * (or failed to start), or after two minutes. */
    bool WaitInsideTheSave(const std::string& run, size_t statements) {
        LineCounter begun(dir_ / ("log_" + run) + "/velkra.log", Db().providerLogWord + "BeginTransaction()");
        LineCounter executed(dir_ / ("log_" + run) + "/velkra.log", "@@@ Inside ExecuteUpdate @@@");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string out = Output(run);
            if (out.find("SAVED") != std::string::npos || out.find("FAILED") != std::string::npos) return false;
            if (begun.Count() > 0 && executed.Count() >= statements) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    /* The helper's output once it holds text (two minutes at most). */
    std::string WaitForOutput(const std::string& run, const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        std::string out = Output(run);
        while (out.find(text) == std::string::npos && out.find("FAILED") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            out = Output(run);
        }
        return out;
    }
    /* Rows of both tables in the database. */
    int StoredRows() {
        const std::string p = sql_.Scalar("select count(*) from " + parent_).value_or("-1");
        const std::string c = sql_.Scalar("select count(*) from " + child_).value_or("-1");
        return std::stoi(p) + std::stoi(c);
    }

    TempDir dir_;
    OdbcSession sql_;
    std::string parent_, child_;
};

TEST_P(SaveFaultTest, AnImportKilledInTheMiddleOfItsSaveLeavesAllOfItsRowsOrNone) {
    const pid_t pid = StartHelper("killed", false);
    ASSERT_GT(pid, 0);
    // Past the parents, well into the children: a save that committed the
    // parents' table on its own would leave them behind.
    const bool inside = WaitInsideTheSave("killed", 15000);
    KillStarted(pid);
    ASSERT_TRUE(inside) << "the save ended before it could be killed:\n" << Output("killed");
    const int stored = StoredRows();
    EXPECT_TRUE(stored == 0 || stored == kRows) << stored << " rows stored";

    // A second run stores every row once (or finds them all there).
    const pid_t again = StartHelper("again", false);
    ASSERT_GT(again, 0);
    ASSERT_TRUE(WaitForExit(again, 300000)) << Output("again");
    const std::string out = Output("again");
    if (stored == 0) {
        EXPECT_NE(out.find("SAVED 1 0 \nUNSAVED 0\nDONE\n"), std::string::npos) << out << Log("again");
    }
    EXPECT_EQ(StoredRows(), kRows);
    EXPECT_EQ(sql_.Scalar("select count(distinct PID) from " + child_).value_or(""), std::to_string(kParents));
}

TEST_P(SaveFaultTest, AServerRestartedInTheMiddleOfASaveFailsItAndTheRowsAreStoredOnceAfterwards) {
    if (!Db().canRestart) GTEST_SKIP() << Db().name << " has no server of its own to restart";
    const pid_t pid = StartHelper("restarted", true);
    ASSERT_GT(pid, 0);
    const bool inside = WaitInsideTheSave("restarted", 100);
    std::string restartOutput;
    const bool restarted = inside && RestartDbServer(Db(), &restartOutput);
    if (!inside || !restarted) KillStarted(pid);
    ASSERT_TRUE(inside) << "the save ended before the restart:\n" << Output("restarted");
    ASSERT_TRUE(restarted) << restartOutput;

    std::string out = WaitForOutput("restarted", "UNSAVED");
    EXPECT_NE(out.find("SAVED 0 " + std::to_string(kRows) + " the connection of " + Db().connectionName + " was lost"),
              std::string::npos)
        << out << "\n(the save must fail and say why)";
    EXPECT_NE(out.find("UNSAVED " + std::to_string(kRows) + "\n"), std::string::npos) << out;
    EXPECT_NE(Log("restarted").find("[ERROR] The connection of SaveDataInXML of " + (dir_ / "rows.xml") + " was lost"),
              std::string::npos);
    // The test's own session broke with the restart too.
    sql_.Disconnect();
    ASSERT_TRUE(sql_.Connect(Db())) << sql_.LastError();
    EXPECT_EQ(StoredRows(), 0);

    WriteFile(dir_ / "retry_restarted", "");
    ASSERT_TRUE(WaitForExit(pid, 300000)) << Output("restarted");
    out = Output("restarted");
    EXPECT_NE(out.find("AGAIN 1 0\nUNSAVED 0\nDONE\n"), std::string::npos) << out << Log("restarted");
    EXPECT_EQ(StoredRows(), kRows);
}

INSTANTIATE_TEST_SUITE_P(Db, SaveFaultTest, ::testing::ValuesIn(SaveFaultContexts()), DbContextName);

}  // namespace
}  // namespace orv::test
