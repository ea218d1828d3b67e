// The catalogue lookup of a table on every test database (Firebird's too):
// a table is found by the name it was created under and not by a name
// that only begins like it or matches it as a pattern, and the lookup
// agrees with the engine's own resolution of the name in other cases of
// its letters (case-insensitive where the engine folds unquoted names,
// exact where it keeps them); a name that is no plain identifier never
// reaches the engine.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/sql/dialect_record.h"
#include "db/table_creation.h"
#include "tests/db/db_context.h"
#include "tests/db/library_session.h"
#include "tests/support/test_support.h"

namespace orv::test {
namespace {

class TableCatalogueTest : public LibrarySessionTest {
protected:
    void SetUp() override {
        LibrarySessionTest::SetUp();
        if (HasFatalFailure()) return;
        dialect_ = DialectOfConnection(Db().connectionName.c_str());
        ASSERT_NE(dialect_, nullptr);
    }
    void TearDown() override {
        if (sql_.Connected() && !created_.empty()) sql_.Exec(Db().DropTableSql(created_));
        LibrarySessionTest::TearDown();
    }

    TablePresence LookUp(const std::string& name) {
        const char* connectionName = Db().connectionName.c_str();
        DBConnection* connection = GetDBConnection(connectionName);
        EXPECT_NE(connection, nullptr);
        const TablePresence presence = LookUpTable(connection, *dialect_, name.c_str());
        if (connection != nullptr) ReleaseDBConnection(connectionName);
        return presence;
    }
    /* Whether the engine itself finds a table under the name, unquoted. */
    bool EngineFinds(const std::string& name) {
        std::vector<OdbcSession::Row> rows;
        return sql_.Query("select count(*) from " + name, &rows);
    }

    const SqlDialect* dialect_ = nullptr;
    std::string created_;
};

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

TEST_P(TableCatalogueTest, ATableIsFoundByItsNameAsTheEngineResolvesIt) {
    // Mixed case, as a data dictionary may write it.
    std::string name = TableName("catalogue");
    name[0] = 'C';
    name[3] = 'A';
    ASSERT_EQ(LookUp(name), TablePresence::kAbsent) << LogText();
    ASSERT_TRUE(session_.Define(name, {{"ID", ORV_SQL_INT}, {"NAME", ORV_SQL_CHAR, 20}}));
    ASSERT_TRUE(session_.CreateInDatabase(name)) << LogText();
    created_ = name;
    EXPECT_EQ(LookUp(name), TablePresence::kPresent) << LogText();

    // Only the whole name: not a beginning of it, nor a pattern.
    EXPECT_EQ(LookUp(name.substr(0, name.size() - 1)), TablePresence::kAbsent);
    std::string pattern = name;
    pattern[1] = '_';
    EXPECT_EQ(LookUp(pattern), TablePresence::kAbsent);
    EXPECT_EQ(LookUp(name + "x"), TablePresence::kAbsent);

    // In other cases the lookup says what the engine does with the name.
    for (const std::string& other : {Upper(name), TableName("catalogue")}) {
        const bool found = EngineFinds(other);
        EXPECT_EQ(LookUp(other), found ? TablePresence::kPresent : TablePresence::kAbsent) << other;
    }
    EXPECT_TRUE(EngineFinds(name));
}

TEST_P(TableCatalogueTest, ANameThatIsNoIdentifierNeverReachesTheEngine) {
    for (const char* name : {"x' or '1'='1", "a;b", "", "t\"q", "1abc"}) {
        EXPECT_EQ(TableLookupSql(*dialect_, name), "") << name;
        EXPECT_EQ(LookUp(name), TablePresence::kUnknown) << name;
    }
    // Not even the catalogue query is run for them.
    EXPECT_EQ(LogText().find("[ERROR]"), std::string::npos) << LogText();
    EXPECT_EQ(LookUpTable(nullptr, *dialect_, "items"), TablePresence::kUnknown);
}

ORV_INSTANTIATE_DB_TESTS_WITH_FIREBIRD(TableCatalogueTest);

}  // namespace
}  // namespace orv::test
