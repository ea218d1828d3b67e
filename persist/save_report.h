/*
 * The save report: what the last save of the calling thread could not
 * write. SaveTable, SaveAllTables, SaveTablesFromList, SaveDataInXML and
 * SaveDefaultData (persist/table_io.h) return false when any row's
 * statement was not written, and leave the report here: how many rows,
 * which tables and why. The rows themselves keep their state flags, so a
 * later save tries them again.
 *
 * Thread-safety: each thread has a report of its own.
 */
#ifndef ORV_PERSIST_SAVE_REPORT_H
#define ORV_PERSIST_SAVE_REPORT_H

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

struct SaveReport {
    /* Rows whose statement was not written: it failed, it could not be
     * made, its transaction did not commit, or the table had no data
     * source or connection. */
    int32_t failedRows = 0;
    /* The tables of those rows (and of a table that could not be saved at
     * all, such as an unknown name), each once, in the order of the save. */
    std::vector<std::string> failedTables;
    /* Row documents (SaveDataInXML, SaveDefaultData) that did not import,
     * or default data entries refused: none of their rows was saved. */
    int32_t failedDocuments = 0;
    /* The first cause, one line without a line end, e.g. "the connection
     * of sqliteconn was lost" or "2 statement(s) failed"; "" when the save
     * wrote everything. */
    std::string reason;
};

/* The report of the calling thread's last save (empty before the first). */
const SaveReport& LastSaveReport();

/* Whether the report holds a failure. */
bool SaveFailed(const SaveReport& report);

/* "3 row(s) not written, in Customer, Orders: the commit failed on pgconn"
 * (with ", 1 row document not imported" when one was not), or "" for a
 * report without failure. */
std::string DescribeSaveReport(const SaveReport& report);

}  // namespace orv

#endif
