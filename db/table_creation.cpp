/*
 * The catalogue lookup of a table and the creation of the dictionary's
 * tables that the database lacks (see table_creation.h).
 */
#include "db/table_creation.h"

#include <cstdlib>

#include "agent/log.h"
#include "datastore/table_defn.h"
#include "db/datasource_map.h"
#include "db/result_set.h"
#include "db/sql/dialect_record.h"

namespace orv {

TablePresence LookUpTable(DBConnection* connection, const SqlDialect& dialect, const char* tableName) {
    if (connection == nullptr) return TablePresence::kUnknown;
    const std::string sql = TableLookupSql(dialect, tableName);
    if (sql.empty()) return TablePresence::kUnknown;
    ResultSet* set = ExecuteQuery(connection, sql.c_str());
    if (set == nullptr) return TablePresence::kUnknown;
    const bool found = ResultSetNext(set) != nullptr;
    FreeResultSet(set);
    return found ? TablePresence::kPresent : TablePresence::kAbsent;
}

namespace {

enum class Outcome { kCreated, kExisting, kFailed };

/* One table on its data source: looked up, created when absent, looked up
 * again when the create failed. */
Outcome CreateIfMissing(const char* tableName) {
    const char* connectionName = nullptr;
    if (IsDSNMapValid()) {
        connectionName = GetConnectionNameForTable(tableName);  // logs a table without a data source
        if (connectionName == nullptr) return Outcome::kFailed;
    }
    const SqlDialect* dialect = DialectOfConnection(connectionName);
    if (dialect == nullptr) {
        LogError("No SQL dialect for the data source of table %s\n", tableName);
        return Outcome::kFailed;
    }
    DBConnection* connection = GetDBConnection(connectionName);
    if (connection == nullptr) {
        LogError("No database connection to create table %s\n", tableName);
        return Outcome::kFailed;
    }
    Outcome outcome = Outcome::kFailed;
    if (LookUpTable(connection, *dialect, tableName) == TablePresence::kPresent) {
        LogTrace("Table %s exists: not created\n", tableName);
        outcome = Outcome::kExisting;
    } else {
        char* sql = GenerateCreateTableQuery(tableName);
        if (sql != nullptr && ExecuteUpdate(connection, sql) == 1) {
            outcome = Outcome::kCreated;
        } else if (LookUpTable(connection, *dialect, tableName) == TablePresence::kPresent) {
            // Another process created it since the lookup.
            outcome = Outcome::kExisting;
        }
        free(sql);
    }
    ReleaseDBConnection(connectionName);
    return outcome;
}

}  // namespace

bool CreateMissingTables(TableCreationReport* report) {
    LogTrace("@@@ Inside CreateTables @@@\n");
    TableCreationReport local;
    TableCreationReport& r = report != nullptr ? *report : local;
    r = TableCreationReport{};
    Vector* defns = GetTableDefnList();
    for (VectorNode* node = defns ? ElementAt(defns, 0) : nullptr; node != nullptr; node = node->next) {
        const auto* defn = static_cast<const TableDefn*>(node->element);
        switch (CreateIfMissing(defn->name)) {
            case Outcome::kCreated: ++r.created; break;
            case Outcome::kExisting: ++r.existing; break;
            case Outcome::kFailed:
                ++r.failed;
                r.failedTables.emplace_back(defn->name != nullptr ? defn->name : "(null)");
                LogError("Cannot create table %s\n", defn->name != nullptr ? defn->name : "(null)");
                break;
        }
    }
    return r.failed == 0;
}

bool CreateTables() { return CreateMissingTables(nullptr); }

}  // namespace orv
