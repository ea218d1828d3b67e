/*
 * The save report of each thread, and its one-line description.
 */
#include "persist/save_report.h"

#include <strings.h>

#include <utility>

#include "persist/table_io_internal.h"

namespace orv {

namespace {

thread_local SaveReport tl_lastReport;

}  // namespace

const SaveReport& LastSaveReport() { return tl_lastReport; }

void SetLastSaveReport(SaveReport report) { tl_lastReport = std::move(report); }

void NoteSaveFailure(SaveReport* report, const char* table, int32_t rows, const std::string& reason) {
    report->failedRows += rows;
    bool known = false;
    for (const std::string& t : report->failedTables) {
        known = known || (table != nullptr && strcasecmp(t.c_str(), table) == 0);
    }
    if (!known && table != nullptr) report->failedTables.emplace_back(table);
    if (report->reason.empty()) report->reason = reason;
}

bool SaveFailed(const SaveReport& report) {
    return report.failedRows > 0 || !report.failedTables.empty() || report.failedDocuments > 0 ||
           !report.reason.empty();
}

std::string DescribeSaveReport(const SaveReport& report) {
    if (!SaveFailed(report)) return "";
    std::string text = std::to_string(report.failedRows) + " row(s) not written";
    for (size_t i = 0; i < report.failedTables.size(); ++i) text += (i == 0 ? ", in " : ", ") + report.failedTables[i];
    if (report.failedDocuments > 0) {
        text += ", " + std::to_string(report.failedDocuments) + " row document(s) not imported";
    }
    if (!report.reason.empty()) text += ": " + report.reason;
    return text;
}

}  // namespace orv
