/*
 * A bound criteria tree compiled into a flat list of typed comparisons, for
 * a select that tests many rows against one tree (internal to the table
 * store).
 *
 * Each step is one comparison whose column, operator and value type are
 * fixed when it is compiled, with the literal held in the step itself in
 * the column's stored form; the step names the step to go to when it holds
 * and the one when it does not, or the answer. "and" and "or" become those
 * jumps, so a row is matched by a loop over steps that reads each value in
 * its stored width where the row keeps it, without a copy, without walking
 * the tree and without deciding again on type or operator. The answers are
 * those of EvaluateCriteria for every tree, every row and every type.
 *
 * Thread-safety: a compiled list is read only; it refers to the texts of
 * the tree it was compiled from, which must outlive it.
 */
#ifndef ORV_DATASTORE_CRITERIA_PROGRAM_H
#define ORV_DATASTORE_CRITERIA_PROGRAM_H

#include <cstdint>

#include "datastore/criteria.h"
#include "datastore/row_object.h"

namespace orv {

/* How a comparison compares a row's value (FilterNode::compareKind, set
 * by ResolveCriteriaColumns from the column's type). */
enum CriteriaCompareKind : uint8_t {
    kCompareFalse = 0, /* never holds: an unbound or unknown column, a type that does not compare */
    kCompareS8,
    kCompareS16,
    kCompareS32,
    kCompareS64,
    kCompareU8,
    kCompareU16,
    kCompareU32,
    kCompareF32,
    kCompareText,
    kCompareBool,      /* a byte, 0 false and any other value true, against 0 or 1 */
    kCompareTrue,      /* always holds: a missing operand of "and" / "or" (compiled lists only) */
    kCompareKinds,
};

/* Jump targets below zero are answers. */
constexpr int32_t kCriteriaMatch = -1;
constexpr int32_t kCriteriaNoMatch = -2;

struct CriteriaStep {
    uint8_t test;    /* the comparison: value type and operator (criteria_program.cpp) */
    uint8_t column;  /* index of the row value */
    int32_t onTrue;  /* next step, or kCriteriaMatch / kCriteriaNoMatch */
    int32_t onFalse;
    union {
        int64_t s;        /* signed integers, widened */
        uint64_t u;       /* unsigned integers, widened; booleans 0 or 1 */
        float f;
        const char* text; /* the tree's bound literal */
    } literal;
};

struct CriteriaProgram {
    CriteriaStep* steps; /* count steps, the first one first; null when count is 0 */
    int32_t count;       /* 0: every row matches (no tree) */
};

/* Compiles a tree that ResolveCriteriaColumns has bound (a tree without
 * comparisons gives a list that matches every row, as EvaluateCriteria
 * does). False when memory runs out; *program is then empty. */
bool CompileCriteria(const FilterNode* root, CriteriaProgram* program);

/* True when the row matches the compiled tree. */
bool MatchCriteria(const CriteriaProgram* program, const RowObject* row);

/* The first row from row on (following next) that matches, or null. */
RowObject* NextMatchingRow(const CriteriaProgram* program, RowObject* row);

/* Frees the steps; the program is left empty. */
void FreeCriteriaProgram(CriteriaProgram* program);

}  // namespace orv

#endif
