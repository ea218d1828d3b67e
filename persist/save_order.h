/*
 * The order in which a save writes the rows of several tables: a table
 * after the tables it refers to by foreign key (parents before children),
 * so that each insert finds the row it refers to on engines that check a
 * foreign key at its statement. Internal to the library (the table saves,
 * the data object save).
 */
#ifndef ORV_PERSIST_SAVE_ORDER_H
#define ORV_PERSIST_SAVE_ORDER_H

#include <cstddef>
#include <vector>

namespace orv {

/* The positions of tableNames, parents first: depth first over each
 * table's foreign keys (GetTableDefn), starting from the tables in the
 * order given, a table placed after every table of the list it refers to.
 * A table already on the path (a cycle, a self-reference) is not followed
 * again, so tables on a cycle keep the order given. Names are compared
 * without regard to case; a name without a definition has no references. */
std::vector<size_t> ParentsFirstOrder(const std::vector<const char*>& tableNames);

}  // namespace orv

#endif
