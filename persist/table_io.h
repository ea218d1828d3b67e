/*
 * Loading relvars from the database and saving them back.
 *
 * Loading fills relvars with stored rows (state 1): a whole table
 * ("select * from <table>", whose column count must match the table's
 * definition), the rows of a select statement, or a custom view over one
 * table. Saving writes only what changed, by each row's state flags:
 *   5 (stored and modified)        an update statement
 *   1 and 8 both set (deleted)     a delete statement; the row then leaves
 *                                  memory (DeleteRowObject)
 *   2 or 6 (new)                   an insert statement
 *   anything else                  nothing
 * A save runs its statements in one transaction per data source, committed
 * only when every statement in it succeeded: a statement that fails is left
 * out and the transaction tried again, so its row keeps its flags while the
 * others still apply; when the commit fails, or the connection is lost in
 * the middle (its server went away), every row keeps its flags, so the next
 * save tries them all again. (After ten failing statements the rest run
 * one at a time.) A process ended in the middle of a save leaves none of
 * the save's rows of a data source written. Each save returns false when
 * any row was not written and leaves a report of what was not (count,
 * tables, cause) for its thread: LastSaveReport (persist/save_report.h).
 *
 * List files (lines of at most kMaxTableListLine characters; a longer line
 * is refused with an ERROR line and skipped):
 *   loadtablelist.txt   "..\data\loadtablelist.txt", else
 *                       "<root>/data/loadtablelist.txt": one table per
 *                       line; "TABLE select ..." loads the statement's rows
 *                       (the rest of the line holds "select" or "SELECT"),
 *                       "TABLE other words" loads the whole table.
 *   savetableslist.txt  "<root>/data/savetableslist.txt": one table per
 *                       line, anything after a blank ignored.
 *   defaultdata.txt     "..\data\defaultdata.txt" (documents under
 *                       "..\data\"), else "<root>/data/defaultdata.txt"
 *                       (documents under "<root>/data/"): XML row documents
 *                       separated by white space.
 *
 * Connections: in map mode a table's statements go to its data source map
 * entry's data source, in its dialect; otherwise to the default connection
 * in the library's dialect.
 *
 * Thread-safety: SaveTable holds the criteria lock (datastore/criteria.h)
 * for the whole save, so saves never overlap each other or a criteria
 * selection; it tells the change listeners (of the rows a saved delete
 * removes) after it released that lock, so a listener may select by
 * criteria. Loading and
 * unloading change gv_tableDataVect and are for start-up, shutdown or
 * callers that serialise them with every other use of the relvars.
 */
#ifndef ORV_DATASTORE_TABLE_IO_H
#define ORV_DATASTORE_TABLE_IO_H

namespace orv {

/* The longest line of a table list file. */
constexpr int kMaxTableListLine = 254;

/* Loads the tables of loadtablelist.txt (see above). False, with "Cannot
 * open LoadTableList Entry File.\n", when no list opens; each table's own
 * result is not used. */
bool LoadAllTables();
/* The same for a list file of that syntax at path. */
bool LoadAllTablesFromFile(const char* path);

/* Loads the whole table into a new relvar of the definition's name. False
 * when the table has no definition (or its name is no plain identifier),
 * the query fails, the database's column count differs from the
 * definition's, a column of the definition is missing from the result (by
 * name: "Column %s of table %s is not in the result of the select
 * statement: %s is not loaded.\n" at ERROR), the relvar exists, or a row
 * does not convert (the new relvar is then removed again). */
bool LoadTable(const char* tableName);

/* Loads the rows of a select statement into a new relvar of the table;
 * columns are matched to the definition by name, and each column of the
 * definition must be in the result (a renamed column or an alias gives
 * the ERROR record above and false, never a relvar of NULLs). A failed
 * query, a missing column or a row that does not convert leaves no relvar
 * behind, so the load can be tried again. */
bool LoadTableByQuery(const char* tableName, const char* selectStatement);

/* A custom view named viewName over every column of tableName, filled with
 * the rows of the statement (run on the table's data source); each column
 * of the table must be in the result, as for LoadTableByQuery. */
bool LoadViewByQuery(const char* viewName, const char* tableName, const char* selectStatement);

/* Removes the relvar from gv_tableDataVect and frees it; false if there is
 * none of that name. */
bool UnLoadTable(const char* name);
/* Unloads every relvar; true. */
bool UnLoadAllTable();

/* Writes the relvar's changed rows to its data source (see above), in list
 * order. True when every changed row was written. False when there is no
 * such relvar (or it is a view), it has no data source map entry, no
 * connection, or any row's statement was not written (the report says how
 * many rows and why). */
bool SaveTable(const char* tableName);
/* SaveTable for every table relvar in gv_tableDataVect order; true when
 * each saved, the report covering all of them. */
bool SaveAllTables();
/* SaveTable for every table of savetableslist.txt; true when each saved
 * (and when the list does not open: "No tables to be saved.\n"). */
bool SaveTablesFromList();

/* UnLoadAllTable, then LoadAllTables. */
bool ReloadTableData();

/* Applies every document of defaultdata.txt with SaveDataInXML; true when
 * each was applied and saved whole (and when the list does not open: "No
 * default data to be prepopulated.\n"); the report covers every document. */
bool SaveDefaultData();

/* Imports an XML row document into its relvars (datastore/relvar_xml.h)
 * and saves every table that has an element in it, at any depth, as one
 * save: parents before children by foreign key (deletes already pending in
 * those tables after the rest, children first), one transaction per data
 * source. True when the document imported and every changed row of those
 * tables was written. */
bool SaveDataInXML(const char* path);

}  // namespace orv

#endif
