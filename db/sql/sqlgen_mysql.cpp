/*
 * The MySQL dialect (also MariaDB): "MYSQL".
 *
 * Texts: quotes doubled and backslashes escaped (the default sql_mode reads
 * a backslash as an escape; a server running with NO_BACKSLASH_ESCAPES
 * would keep the doubled backslashes). Booleans are TINYINT 1 and 0;
 * unsigned types are the engine's own; single-precision floats go into
 * DOUBLE columns, since the server sends FLOAT values as text with six
 * digits only and they would not read back unchanged (every float is a
 * double exactly). Tables are InnoDB in utf8mb4. An offset without a limit
 * is "limit n , 18446744073709551615" (the engine's largest count); a
 * table is looked up in information_schema.tables of the current database.
 */
#include "db/sql/dialect_record.h"
#include "db/sql/sql_dialects.h"
#include "db/sql/sqlgen.h"

namespace orv {
namespace {

/* The baseline with what Mysql changes. */
constexpr SqlDialect MysqlRecord() {
    SqlDialect d = kBaselineDialect;
    d.name = "MYSQL";
    d.types = kMysqlTypes;
    d.paging = SqlPaging::kLimitOffsetCount;
    d.unlimitedCount = "18446744073709551615";
    d.trueLiteral = "1";
    d.falseLiteral = "0";
    d.escapeBackslash = true;
    d.blobForm = SqlBlobForm::kXQuote;
    d.quoteKeyNumbers = true;
    d.identifierOpen = '`';
    d.identifierClose = '`';
    d.fold = SqlIdentifierFold::kKeep;
    // Table names are compared as the server's lower_case_table_names
    // says: exactly with 0, without regard to case otherwise.
    d.tableLookup =
        "select 1 from information_schema.tables where table_schema = database() and "
        "if(@@lower_case_table_names = 0, binary table_name = ?, lower(table_name) = lower(?))";
    d.statementEnd = "";
    d.foreignKeyIndex = true;
    d.tableEnd = "\n) ENGINE = InnoDB DEFAULT CHARSET = utf8mb4;\n\n";
    d.log.deleteFunctionName = "GenDelteQuery";
    d.log.updateTrace = "Update query is @@@ %s\n";
    d.log.insertTrace = "Insert query is @@@%s\n";
    d.log.memoryFailure = "MEMORY_ALLOCATION_FAILURE - Cannot generate insert query.\n";
    d.log.word = "Mysql";
    return d;
}

}  // namespace

constinit const SqlDialect kMysqlDialect = MysqlRecord();

ORV_DEFINE_SQL_DIALECT(Mysql, kMysqlDialect, "MYSQL")

}  // namespace orv
