/*
 * The parents-first order of a save's tables.
 */
#include "persist/save_order.h"

#include <strings.h>

#include <cstdint>

#include "datastore/table_defn.h"

namespace orv {

std::vector<size_t> ParentsFirstOrder(const std::vector<const char*>& tableNames) {
    enum Mark : uint8_t { kNone, kOnPath, kPlaced };
    std::vector<Mark> marks(tableNames.size(), kNone);
    std::vector<size_t> order;
    order.reserve(tableNames.size());
    auto indexOf = [&](const char* name) -> long {
        for (size_t i = 0; name != nullptr && i < tableNames.size(); ++i) {
            if (tableNames[i] != nullptr && strcasecmp(tableNames[i], name) == 0) return static_cast<long>(i);
        }
        return -1;
    };
    // An explicit stack: (table, next foreign key to look at).
    struct Frame {
        size_t table;
        VectorNode* next;
    };
    for (size_t start = 0; start < tableNames.size(); ++start) {
        if (marks[start] != kNone) continue;
        std::vector<Frame> stack;
        auto push = [&](size_t i) {
            marks[i] = kOnPath;
            const TableDefn* defn = tableNames[i] != nullptr ? GetTableDefn(tableNames[i]) : nullptr;
            Vector* keys = defn != nullptr && defn->constraints != nullptr ? defn->constraints->foreignKeys : nullptr;
            stack.push_back({i, keys != nullptr ? ElementAt(keys, 0) : nullptr});
        };
        push(start);
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next == nullptr) {
                marks[f.table] = kPlaced;
                order.push_back(f.table);
                stack.pop_back();
                continue;
            }
            const auto* key = static_cast<const ForeignKeyEntry*>(f.next->element);
            f.next = f.next->next;
            const long r = key != nullptr ? indexOf(key->referenceTable) : -1;
            if (r >= 0 && marks[static_cast<size_t>(r)] == kNone) push(static_cast<size_t>(r));
        }
    }
    return order;
}

}  // namespace orv
