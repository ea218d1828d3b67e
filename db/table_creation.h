/*
 * The tables of the data dictionary in the database: whether the engine's
 * catalogue holds a table, and the creation of every defined table that
 * the database lacks, so that a dictionary that gains tables gets them at
 * the next start while the tables already there (and their rows) are left
 * alone.
 *
 * Thread-safety: run at start-up, on one thread; the lookup may run on any
 * thread that holds the connection.
 */
#ifndef ORV_DB_TABLE_CREATION_H
#define ORV_DB_TABLE_CREATION_H

#include <cstdint>
#include <string>
#include <vector>

#include "db/connection.h"

namespace orv {

struct SqlDialect; /* db/sql/dialect_record.h */

enum class TablePresence : uint8_t {
    kPresent, /* the catalogue holds a table or view of the name */
    kAbsent,  /* it holds none */
    kUnknown, /* the catalogue could not be asked (the query failed; its ERROR record is logged) */
};

/* Asks the catalogue of the connection's engine, in the dialect's query
 * (TableLookupSql), whether a table of the name exists where an
 * unqualified create table would put it. The name only ever goes into the
 * statement as a text literal. kUnknown for a null connection or a name
 * that is not a plain identifier. */
TablePresence LookUpTable(DBConnection* connection, const SqlDialect& dialect, const char* tableName);

/* What CreateMissingTables did, table by table of the dictionary. */
struct TableCreationReport {
    int32_t created = 0;  /* created by this call */
    int32_t existing = 0; /* already there (or made meanwhile by another process) */
    int32_t failed = 0;   /* neither there nor created */
    std::vector<std::string> failedTables; /* names of the failed ones, in dictionary order */
};

/* For every table definition, in list order, on the table's data source
 * (map mode) or the default one: looks the table up in the catalogue and
 * runs its create statement only when it is absent (or the catalogue could
 * not say). A table whose create fails is looked up again (another
 * process may have made it meanwhile); when it is still missing it counts
 * as failed, with the ERROR record "Cannot create table %s\n", and the
 * tables after it are still created. OUT report (may be null). True when
 * no table failed. */
bool CreateMissingTables(TableCreationReport* report);

/* CreateMissingTables without a report. */
bool CreateTables();

}  // namespace orv

#endif
