/*
 * Saving relvars: the changed rows of a table, or of every table a row
 * document filled, in one transaction per data source; the save lists; the
 * default data documents; and the save report each of them leaves.
 *
 * A save runs its statements as one save batch (persist/save_batch.h):
 * one transaction, committed only when each of them succeeded. Rows take
 * their new flags only after the commit succeeded.
 */
#include <libxml/tree.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "agent/log.h"
#include "datastore/criteria.h"
#include "datastore/notification.h"
#include "datastore/relvar.h"
#include "datastore/relvar_xml.h"
#include "datastore/xml_input.h"
#include "db/connection.h"
#include "db/datasource_map.h"
#include "persist/save_batch.h"
#include "persist/save_order.h"
#include "persist/save_report.h"
#include "persist/table_io.h"
#include "persist/table_io_internal.h"
#include "platform/win32.h"

namespace orv {

namespace {

/* The longest entry of defaultdata.txt. */
constexpr size_t kMaxDefaultDataEntry = kMaxTableListLine;

/* The statements of one data source in a save, with the relvar of each. */
struct SaveGroup {
    const char* connectionName;
    std::vector<TableData*> tables;                 /* with a map entry, in save order */
    std::vector<SaveStatement> statements;          /* run in this order */
    std::vector<TableData*> owners;                 /* the relvar of each statement */
    std::vector<std::vector<SaveStatement>> deletes; /* per table (parents first) */
};

/* The report's cause for a batch that did not write every statement. */
std::string BatchReason(SaveBatchEnd end, const char* connectionName, int32_t failed) {
    const std::string name = connectionName != nullptr ? connectionName : "the default data source";
    switch (end) {
        case SaveBatchEnd::kNotBegun:
            return "the transaction could not begin on " + name;
        case SaveBatchEnd::kCommitFailed:
            return "the commit failed on " + name;
        case SaveBatchEnd::kConnectionLost:
            return "the connection of " + name + " was lost";
        case SaveBatchEnd::kCommitted:
            break;
    }
    return std::to_string(failed) + " statement(s) failed on " + name;
}

/* The group of a data source, made when there is none. */
SaveGroup* GroupFor(std::vector<SaveGroup>* groups, const char* connectionName) {
    for (SaveGroup& g : *groups) {
        if (SameDataSource(g.connectionName, connectionName)) return &g;
    }
    groups->push_back(SaveGroup{connectionName, {}, {}, {}, {}});
    return &groups->back();
}

/* Runs a group's statements in one batch, gives written rows their new
 * flags (a deleted row leaves its table) and notes the rest in report.
 * True when there was a connection and every statement was written. */
bool RunGroup(SaveGroup* g, const char* caller, SaveReport* report) {
    for (auto it = g->deletes.rbegin(); it != g->deletes.rend(); ++it) {
        for (SaveStatement& d : *it) {
            g->statements.push_back(d);
            g->owners.push_back(g->tables[static_cast<size_t>(g->deletes.rend() - it - 1)]);
        }
    }
    DBConnection* connection = GetDBConnection(g->connectionName);
    SaveBatchEnd end = SaveBatchEnd::kCommitted;
    if (connection == nullptr) {
        end = SaveBatchEnd::kNotBegun;
        const std::string name = g->connectionName != nullptr ? g->connectionName : "the default data source";
        LogError("No connection for %s: the rows of %s keep their flags\n", name.c_str(), caller);
        for (TableData* t : g->tables) NoteSaveFailure(report, t->name, 0, "no connection for " + name);
    } else {
        end = RunSaveBatch(connection, SaveBatchWords{caller, "flags"}, &g->statements);
        ReleaseDBConnection(g->connectionName);
    }
    int32_t failed = 0;
    for (const SaveStatement& p : g->statements) failed += p.written ? 0 : 1;
    const bool ok = connection != nullptr && failed == 0;
    const std::string reason = failed > 0 ? BatchReason(end, g->connectionName, failed) : std::string();
    // Flags change only for rows whose statement is committed; the
    // listeners (DeleteRowObject) are told after the transaction (and,
    // deferred by SaveRelvars, after the criteria lock is released).
    for (size_t i = 0; i < g->statements.size(); ++i) {
        SaveStatement& p = g->statements[i];
        TableData* owner = g->owners[i];
        if (p.written) {
            auto* row = static_cast<RowObject*>(p.row);
            row->state = WrittenState(row->state);
            if (row->state == kRowDeleted) DeleteRowObject(owner->name, row);
        } else {
            NoteSaveFailure(report, owner->name, 1, reason);
        }
        free(p.sql);
    }
    return ok;
}

/* Saves the changed rows of the relvars as one save: one batch (one
 * transaction) per data source, the data sources in the order of their
 * first table. With parentsFirst the tables are taken parents first
 * (ParentsFirstOrder), inserts and updates run in that order and deletes
 * after them, children first; otherwise (one table) every statement runs
 * in list order. Holds the criteria lock for the whole save. True when
 * every row was written; otherwise the failures are added to report. */
bool SaveRelvars(const std::vector<TableData*>& relvars, bool parentsFirst, const char* caller,
                 SaveReport* report) {
    bool ok = true;
    std::vector<TableData*> ordered = relvars;
    if (parentsFirst && relvars.size() > 1) {
        std::vector<const char*> names;
        for (TableData* t : relvars) names.push_back(t->name);
        ordered.clear();
        for (size_t i : ParentsFirstOrder(names)) ordered.push_back(relvars[i]);
    }
    LockCriteria();
    // A listener may select by criteria: it is told once the lock is
    // released.
    DeferNotifications();
    std::vector<SaveGroup> groups;
    for (TableData* relvar : ordered) {
        DataSourceMapEntry* entry = GetDataSourceMapEntry(relvar->name);
        if (entry == nullptr) {
            int32_t changed = 0;
            for (RowObject* row = relvar->firstRow; row != nullptr; row = row->next) {
                changed += SaveKindOf(row->state) != SaveKind::kNone ? 1 : 0;
            }
            LogError("No data source for table %s: its rows keep their flags\n", relvar->name);
            NoteSaveFailure(report, relvar->name, changed,
                            std::string("table ") + relvar->name + " has no data source");
            ok = false;
            continue;
        }
        SaveGroup* g = GroupFor(&groups, entry->connectionName);
        g->tables.push_back(relvar);
        g->deletes.emplace_back();
        for (RowObject* row = relvar->firstRow; row != nullptr; row = row->next) {
            const SaveKind kind = SaveKindOf(row->state);
            if (kind == SaveKind::kNone) continue;
            char* sql = GenerateSaveQuery(kind, relvar->name, row);
            if (sql == nullptr) {
                LogFailedSaveStatement(nullptr);  // not generated: the row keeps its flags
                NoteSaveFailure(report, relvar->name, 1, std::string("a statement for ") + relvar->name +
                                                             " could not be made");
                ok = false;
                continue;
            }
            if (parentsFirst && kind == SaveKind::kDelete) {
                g->deletes.back().push_back(SaveStatement{row, sql, false});
            } else {
                g->statements.push_back(SaveStatement{row, sql, false});
                g->owners.push_back(relvar);
            }
        }
    }
    for (SaveGroup& g : groups) ok = RunGroup(&g, caller, report) && ok;
    UnlockCriteria();
    SendDeferredNotifications();
    return ok;
}

/* SaveTable's work, adding its failures to report. */
bool SaveOneTable(const char* tableName, SaveReport* report) {
    LogTrace("@@@ Inside SaveTable @@@\n");
    TableData* relvar = GetTableDataByName(tableName);
    if (relvar == nullptr || relvar->kind != kRelvarTable) {
        NoteSaveFailure(report, tableName, 0,
                        std::string("no table relvar named ") + (tableName != nullptr ? tableName : "(null)"));
        return false;
    }
    const std::string caller = std::string("SaveTable for ") + relvar->name;
    return SaveRelvars({relvar}, false, caller.c_str(), report);
}

/* SaveDataInXML's work, adding its failures to report. */
bool SaveDocument(const char* path, SaveReport* report) {
    LogTrace("@@@@@ Inside SaveDataInXML @@@@@\n");
    if (path == nullptr) {
        NoteSaveFailure(report, nullptr, 0, "no row document named");
        ++report->failedDocuments;
        return false;
    }
    // The rows go in from the document, which then gives the tables to
    // save without the file being parsed a second time.
    xmlDocPtr document = nullptr;
    if (!CreateTableDataFromXMLFileKeepingDocument(path, &document)) {
        LogError("Cannot create DO from %s.\n", path);
        NoteSaveFailure(report, nullptr, 0, std::string("the row document ") + path + " did not import");
        ++report->failedDocuments;
        return false;
    }
    // Every table with an element at any depth, in the order of its first
    // element.
    std::vector<TableData*> tables;
    xmlNodePtr root = xmlDocGetRootElement(document);
    for (xmlNodePtr e = root != nullptr ? NextXmlElement(root, root) : nullptr; e != nullptr;
         e = NextXmlElement(e, root)) {
        TableData* relvar = e->name != nullptr ? GetTableDataByName(reinterpret_cast<const char*>(e->name)) : nullptr;
        if (relvar == nullptr || relvar->kind != kRelvarTable) continue;
        bool known = false;
        for (const TableData* t : tables) known = known || t == relvar;
        if (!known) tables.push_back(relvar);
    }
    xmlFreeDoc(document);
    const std::string caller = std::string("SaveDataInXML of ") + path;
    return SaveRelvars(tables, true, caller.c_str(), report);
}

}  // namespace

bool SaveTable(const char* tableName) {
    SaveReport report;
    const bool ok = SaveOneTable(tableName, &report);
    SetLastSaveReport(std::move(report));
    return ok;
}

bool SaveAllTables() {
    LogTrace("@@@ Inside SaveAllTables @@@\n");
    SaveReport report;
    bool ok = true;
    for (VectorNode* node = gv_tableDataVect ? ElementAt(gv_tableDataVect, 0) : nullptr; node != nullptr;
         node = node->next) {
        auto* relvar = static_cast<TableData*>(node->element);
        if (relvar->kind != kRelvarTable) continue;  // a view has nothing to save
        ok = SaveOneTable(relvar->name, &report) && ok;
    }
    SetLastSaveReport(std::move(report));
    return ok;
}

bool SaveTablesFromList() {
    LogTrace("\t@@@@@ Inside SaveTablesFromList @@@@@\n");
    SaveReport report;
    FILE* list = OpenRootListFile("savetableslist.txt");
    if (list == nullptr) {
        LogError("No tables to be saved.\n");
        SetLastSaveReport(std::move(report));
        return true;
    }
    bool ok = true;
    std::string line;
    while (ReadListLine(list, "savetableslist.txt", &line)) {
        const std::string name = line.substr(0, line.find_first_of(" \t"));
        if (!name.empty()) ok = SaveOneTable(name.c_str(), &report) && ok;
    }
    fclose(list);
    SetLastSaveReport(std::move(report));
    return ok;
}

bool SaveDefaultData() {
    LogTrace("\t@@@@@ Inside SaveDefaultData @@@@@\n");
    std::string folder;
    FILE* list = OpenDataListFile("defaultdata.txt", &folder);
    SaveReport report;
    if (list == nullptr) {
        LogError("No default data to be prepopulated.\n");
        SetLastSaveReport(std::move(report));
        return true;
    }
    bool ok = true;
    std::string entry;
    bool tooLong = false;
    auto finish = [&] {
        if (tooLong) {
            LogError("Default data entry longer than %zu characters refused: %.40s...\n", kMaxDefaultDataEntry,
                     entry.c_str());
            NoteSaveFailure(&report, nullptr, 0, "a default data entry was too long");
            ++report.failedDocuments;
            ok = false;
        } else if (!entry.empty() && !SaveDocument((folder + entry).c_str(), &report)) {
            ok = false;
        }
        entry.clear();
        tooLong = false;
    };
    int ch;
    while ((ch = fgetc(list)) != EOF) {
        if (isspace(ch) || ch == '\0') {
            finish();
        } else if (entry.size() < kMaxDefaultDataEntry) {
            entry.push_back(static_cast<char>(ch));
        } else {
            tooLong = true;
        }
    }
    finish();
    fclose(list);
    SetLastSaveReport(std::move(report));
    return ok;
}

bool SaveDataInXML(const char* path) {
    SaveReport report;
    const bool ok = SaveDocument(path, &report);
    SetLastSaveReport(std::move(report));
    return ok;
}

}  // namespace orv
