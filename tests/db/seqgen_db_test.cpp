// Sequences on the test databases: batches of 300 recorded in SeqGenState,
// a restart that goes on after the recorded end, names that need escaping
// or are too long, threads sharing the one connection, a process ended
// with SIGKILL in the middle of a batch, and two processes taking
// identifiers from one sequence at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "persist/seqgen_db.h"
#include "tests/db/db_context.h"
#include "tests/db/library_session.h"
#include "tests/support/test_support.h"

#ifndef ORV_SEQGEN_HELPER
#error "ORV_SEQGEN_HELPER names the helper program"
#endif

namespace orv::test {
namespace {

class SeqGenDbTest : public LibrarySessionTest {
protected:
    void SetUp() override {
        LibrarySessionTest::SetUp();
        if (HasFatalFailure()) return;
        table_ = TableName("seqtab");
        sequence_ = TableName("seq");
    }
    void TearDown() override {
        if (sql_.Connected()) {
            for (const std::string& name : sequences_) {
                sql_.Exec("delete from SeqGenState where SEQNAME = " + SqlText(Db(), name));
            }
        }
        LibrarySessionTest::TearDown();
    }
    bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }

    /* Defines the test's table with an ID column drawing from name. */
    void DefineWith(const std::string& name) {
        sequences_.push_back(name);
        ASSERT_TRUE(session_.Define(table_, {{"ID", ORV_SQL_INT, 0, name}}));
    }
    int32_t Next() { return GenerateID(table_.c_str(), GetColumnDefnEntry(table_.c_str(), "ID")); }
    std::string BatchEnd(const std::string& name) {
        return sql_.Scalar("select CURRENTBATCHEND from SeqGenState where SEQNAME = " + SqlText(Db(), name))
            .value_or("<none>");
    }

    std::string table_;
    std::string sequence_;
    std::vector<std::string> sequences_;
};

TEST_P(SeqGenDbTest, ANewSequenceHandsOutOneTo300ThenTakesTheNextBatch) {
    DefineWith(sequence_);
    ASSERT_TRUE(SequenceGenerator()) << LogText();
    EXPECT_TRUE(Logged("[TRACE] Inside SequenceGenerator\n"));
    EXPECT_EQ(BatchEnd(sequence_), "300");
    for (int32_t expected = 1; expected <= 300; ++expected) ASSERT_EQ(Next(), expected) << LogText();
    EXPECT_EQ(Next(), 301);
    EXPECT_EQ(BatchEnd(sequence_), "600");
    EXPECT_EQ(Next(), 302);
    const std::string text = LogText();
    EXPECT_NE(text.find("Update Query update SeqGenState set CURRENTBATCHEND = CURRENTBATCHEND + 300 where SEQNAME = '" +
                        sequence_ + "'"),
              std::string::npos);
    EXPECT_NE(text.find("Query select * from SeqGenState where SEQNAME = '" + sequence_ + "'"), std::string::npos);
    EXPECT_NE(text.find("Insert Query insert into SeqGenState values ('" + sequence_ + "',300)"), std::string::npos);
}

TEST_P(SeqGenDbTest, ARestartGoesOnAfterTheRecordedEnd) {
    DefineWith(sequence_);
    ASSERT_TRUE(SequenceGenerator()) << LogText();
    for (int i = 0; i < 17; ++i) ASSERT_EQ(Next(), i + 1);
    EXPECT_EQ(BatchEnd(sequence_), "300");
    // The state goes with the process; the database keeps the end.
    FreeSeqGenState();
    ASSERT_TRUE(InitSeqGenState());
    EXPECT_EQ(Next(), -1);
    ASSERT_TRUE(SequenceGenerator());
    EXPECT_EQ(Next(), 301);
    EXPECT_EQ(BatchEnd(sequence_), "600");
}

TEST_P(SeqGenDbTest, NamesAreEscapedAndBounded) {
    const std::string nasty = sequence_ + "_it's \\' or '1'='1";
    sequences_.push_back(nasty);
    // Without a table: the first data source.
    ASSERT_TRUE(UpdateSeqGen(nullptr, nasty.c_str())) << LogText();
    EXPECT_EQ(BatchEnd(nasty), "300");
    ASSERT_TRUE(UpdateSeqGen(nullptr, nasty.c_str()));
    EXPECT_EQ(BatchEnd(nasty), "600");
    EXPECT_EQ(sql_.Scalar("select count(*) from SeqGenState where SEQNAME = " + SqlText(Db(), nasty)).value_or(""),
              "1");

    const std::string longest(kMaxSequenceNameLength, 'q');
    const std::string tooLong = longest + "q";
    EXPECT_FALSE(UpdateSeqGen(nullptr, tooLong.c_str()));
    EXPECT_TRUE(Logged("Sequence name refused"));
    EXPECT_FALSE(UpdateSeqGen(nullptr, ""));
    // A table without a data source map entry has no data source.
    EXPECT_FALSE(UpdateSeqGen(table_.c_str(), longest.c_str()));
    EXPECT_EQ(BatchEnd(tooLong), "<none>");
}

TEST_P(SeqGenDbTest, InstanceIdsComeFromTheFirstDataSource) {
    // Another test may use INSTANCE_ID on this database at the same time:
    // only the order of this process's values is certain.
    ASSERT_TRUE(UpdateSeqGen(nullptr, "INSTANCE_ID")) << LogText();
    int32_t first = GenerateInstanceID();
    EXPECT_GT(first, 0);
    EXPECT_EQ(GenerateInstanceID(), first + 1);
}

TEST_P(SeqGenDbTest, ThreadsSharingTheConnectionNeverShareABatch) {
    // One connection per data source: every thread's batches go through it.
    constexpr int kThreads = 4;
    constexpr int kEach = 1500;
    std::vector<TestColumn> columns;
    std::vector<std::string> names;
    for (int t = 0; t < kThreads; ++t) {
        names.push_back(sequence_ + "_" + std::to_string(t));
        sequences_.push_back(names.back());
        columns.push_back({"C" + std::to_string(t), ORV_SQL_INT, 0, names.back()});
    }
    ASSERT_TRUE(session_.Define(table_, columns));
    ASSERT_TRUE(SequenceGenerator()) << LogText();
    std::vector<std::vector<int32_t>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const ColumnDefnEntry* column = GetColumnDefnEntry(table_.c_str(), ("C" + std::to_string(t)).c_str());
            for (int i = 0; i < kEach; ++i) got[t].push_back(GenerateID(table_.c_str(), column));
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        std::vector<int32_t> expected(kEach);
        for (int i = 0; i < kEach; ++i) expected[static_cast<size_t>(i)] = i + 1;
        EXPECT_EQ(got[t], expected) << "sequence " << t;
        EXPECT_EQ(BatchEnd(names[static_cast<size_t>(t)]), std::to_string(kEach));
    }
}

/* The helper program, copied under a name unique to this run. */
class Helper {
public:
    Helper(const TempDir& dir, const std::string& tag) : dir_(dir), tag_(tag) {
        program_ = dir_ / ("seqgen_helper_" + std::to_string(getpid()) + "_" + tag);
        CopyExecutable(ORV_SEQGEN_HELPER, program_);
    }
    /* Starts the helper taking count identifiers (0: until it is ended),
     * delayUs microseconds apart; with holdAfter above 0 it holds after
     * that many; with a partner run it meets that run's helper before its
     * first identifier and halfway (seqgen_helper.cpp). */
    pid_t Start(const DbContext& db, const std::string& table, const std::string& sequence, long count,
                long delayUs, const std::string& run, long holdAfter = 0, const std::string& partner = "") {
        const std::string logDir = dir_ / ("log_" + run);
        MakeDirectoryPath(logDir.c_str());
        std::vector<std::string> args{db.name,    table,  sequence, std::to_string(count), OutputPath(run),
                                      logDir, std::to_string(delayUs), std::to_string(holdAfter)};
        if (!partner.empty()) args.push_back(OutputPath(partner));
        return StartProgram(program_, args);
    }
    std::string OutputPath(const std::string& run) const { return dir_ / ("out_" + run + ".txt"); }
    std::string Output(const std::string& run) { return ReadFile(OutputPath(run)); }

private:
    const TempDir& dir_;
    std::string tag_;
    std::string program_;
};

/* The identifiers of a helper's output; *done when it ended with DONE. */
std::vector<int32_t> Identifiers(const std::string& text, bool* done) {
    std::vector<int32_t> ids;
    *done = false;
    for (const std::string& line : SplitLines(text)) {
        if (line == "DONE") {
            *done = true;
        } else if (!line.empty() && isdigit(static_cast<unsigned char>(line[0]))) {
            ids.push_back(static_cast<int32_t>(strtol(line.c_str(), nullptr, 10)));
        }
    }
    return ids;
}

TEST_P(SeqGenDbTest, AProcessKilledInTheMiddleOfABatchNeverCausesARepeat) {
    sequences_.push_back(sequence_);
    TempDir dir;
    Helper helper(dir, "kill");
    // The helper holds after 450 identifiers, in its second batch, and is
    // killed there.
    pid_t pid = helper.Start(Db(), table_, sequence_, 0, 0, "first", 450);
    ASSERT_GT(pid, 0);
    bool done = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        const std::string output = helper.Output("first");
        if (output.find("HOLDING\n") != std::string::npos || output.find("FAILED") != std::string::npos) break;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    KillStarted(pid);
    std::vector<int32_t> before = Identifiers(helper.Output("first"), &done);
    ASSERT_GE(before.size(), 450u) << helper.Output("first");
    ASSERT_LT(before.size(), 600u) << "not killed in its second batch";
    EXPECT_FALSE(done);
    EXPECT_EQ(BatchEnd(sequence_), "600");

    pid = helper.Start(Db(), table_, sequence_, 20, 0, "second");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForExit(pid, 60000));
    std::vector<int32_t> after = Identifiers(helper.Output("second"), &done);
    ASSERT_TRUE(done) << helper.Output("second");
    ASSERT_EQ(after.size(), 20u);
    EXPECT_EQ(after.front(), 601);
    std::set<int32_t> seen(before.begin(), before.end());
    EXPECT_EQ(seen.size(), before.size());
    for (int32_t id : after) EXPECT_EQ(seen.count(id), 0u) << id << " repeated";
}

TEST_P(SeqGenDbTest, TwoProcessesAtOnceNeverShareAValue) {
    sequences_.push_back(sequence_);
    TempDir dir;
    Helper helper(dir, "two");
    constexpr long kEach = 15000;  // fifty batches each
    // The two meet before their first identifier and again halfway, so
    // each takes batches while the other is inside its loop.
    pid_t a = helper.Start(Db(), table_, sequence_, kEach, 0, "a", 0, "b");
    pid_t b = helper.Start(Db(), table_, sequence_, kEach, 0, "b", 0, "a");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    bool aEnded = WaitForExit(a, 120000);
    bool bEnded = WaitForExit(b, 120000);
    if (!aEnded) KillStarted(a);
    if (!bEnded) KillStarted(b);
    ASSERT_TRUE(aEnded && bEnded);
    bool doneA = false, doneB = false;
    std::vector<int32_t> idsA = Identifiers(helper.Output("a"), &doneA);
    std::vector<int32_t> idsB = Identifiers(helper.Output("b"), &doneB);
    ASSERT_TRUE(doneA) << helper.Output("a");
    ASSERT_TRUE(doneB) << helper.Output("b");
    std::set<int32_t> all(idsA.begin(), idsA.end());
    all.insert(idsB.begin(), idsB.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(2 * kEach)) << "shared values";
    // Twenty batches, none lost, none given twice.
    EXPECT_EQ(*all.begin(), 1);
    EXPECT_EQ(*all.rbegin(), 2 * kEach);
    EXPECT_EQ(BatchEnd(sequence_), std::to_string(2 * kEach));
    // Both were inside their loops at once: each met the other halfway,
    // and the batches alternated between them at least twice (one taking
    // all of its batches before the other began alternates once). Every
    // batch is one process's whole.
    EXPECT_NE(helper.Output("a").find("\nHALFWAY\n"), std::string::npos);
    EXPECT_NE(helper.Output("b").find("\nHALFWAY\n"), std::string::npos);
    std::set<int32_t> ofA(idsA.begin(), idsA.end());
    int switches = 0;
    std::vector<int32_t> split;
    for (int32_t start = 1; start <= 2 * kEach; start += 300) {
        const size_t inA = ofA.count(start);
        for (int32_t id = start; id < start + 300; ++id) {
            if (ofA.count(id) != inA) {
                split.push_back(start);
                break;
            }
        }
        if (start > 1 && (inA != 0) != (ofA.count(start - 300) != 0)) ++switches;
    }
    EXPECT_TRUE(split.empty()) << "batches split between the processes, the first from " << split.front();
    RecordProperty("batch_switches", switches);
    EXPECT_GE(switches, 2) << "the two processes did not take batches at the same time";
}

ORV_INSTANTIATE_DB_TESTS_WITH_FIREBIRD(SeqGenDbTest);

}  // namespace
}  // namespace orv::test
