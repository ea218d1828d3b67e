/*
 * Compiling bound criteria trees into flat lists of typed comparisons, and
 * matching rows against them.
 *
 * Compiling walks the tree in order with a stack of its own (on the heap,
 * so trees of any depth compile). A node is given the targets its value
 * leads to: the whole tree leads to match / no match; the left operand of
 * "and" leads on to the right operand when it holds and to the node's
 * false target when not; the left operand of "or" the other way round;
 * the right operand leads where its node leads. The right operand's first
 * step is not known while the left one is compiled, so targets first name
 * a label, which is fixed as the right operand begins and put in place
 * at the end.
 */
#include "datastore/criteria_program.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace orv {

namespace {

/* A step's test: kind * 8 + operator (1 to 6). */
constexpr uint8_t TestCode(uint8_t kind, uint8_t op) { return static_cast<uint8_t>(kind * 8 + op); }

/* Labels are coded below the answers until they are put in place. */
constexpr int32_t kFirstLabel = -3;

int32_t LabelTarget(size_t label) { return kFirstLabel - static_cast<int32_t>(label); }

template <typename T>
T Load(const void* block) {
    T value;
    memcpy(&value, block, sizeof(T));
    return value;
}

template <uint8_t Op, typename T>
bool Apply(T a, T b) {
    if constexpr (Op == kOpLess) return a < b;
    if constexpr (Op == kOpGreater) return a > b;
    if constexpr (Op == kOpLessEqual) return a <= b;
    if constexpr (Op == kOpGreaterEqual) return a >= b;
    if constexpr (Op == kOpEqual) return a == b;
    if constexpr (Op == kOpNotEqual) return a != b;
    return false;
}

/* The step's comparison for a row's values (kNoValues for a row
 * without values). */
template <uint8_t Kind, uint8_t Op>
inline bool Test(const CriteriaStep& step, void* const* values) {
    const void* value = values[step.column];
    if constexpr (Kind == kCompareText) {
        // A missing text sorts before every text, the empty one too.
        const int order = value == nullptr ? -1 : strcmp(static_cast<const char*>(value), step.literal.text);
        return Apply<Op, int>(order < 0 ? -1 : (order > 0 ? 1 : 0), 0);
    } else {
        if (value == nullptr) return false;
        if constexpr (Kind == kCompareS8) return Apply<Op, int64_t>(Load<int8_t>(value), step.literal.s);
        if constexpr (Kind == kCompareS16) return Apply<Op, int64_t>(Load<int16_t>(value), step.literal.s);
        if constexpr (Kind == kCompareS32) return Apply<Op, int64_t>(Load<int32_t>(value), step.literal.s);
        if constexpr (Kind == kCompareS64) return Apply<Op, int64_t>(Load<int64_t>(value), step.literal.s);
        if constexpr (Kind == kCompareU8) return Apply<Op, uint64_t>(Load<uint8_t>(value), step.literal.u);
        if constexpr (Kind == kCompareU16) return Apply<Op, uint64_t>(Load<uint16_t>(value), step.literal.u);
        if constexpr (Kind == kCompareU32) return Apply<Op, uint64_t>(Load<uint32_t>(value), step.literal.u);
        if constexpr (Kind == kCompareF32) return Apply<Op, float>(Load<float>(value), step.literal.f);
        if constexpr (Kind == kCompareBool) {
            return Apply<Op, uint64_t>(Load<uint8_t>(value) != 0 ? 1u : 0u, step.literal.u);
        }
        return false;
    }
}

/* The step of a comparison node: its test and its literal in the form
 * the test reads. */
CriteriaStep StepOf(const FilterNode* node) {
    CriteriaStep step{};
    const uint8_t kind = node->compareKind;
    const void* literal = node->boundValue;
    if (kind == kCompareFalse || kind >= kCompareTrue || literal == nullptr || node->op < kOpLess ||
        node->op > kOpNotEqual) {
        step.test = TestCode(kCompareFalse, 0);
        return step;
    }
    step.test = TestCode(kind, node->op);
    step.column = node->columnIndex;
    switch (kind) {
        case kCompareS8: step.literal.s = Load<int8_t>(literal); break;
        case kCompareS16: step.literal.s = Load<int16_t>(literal); break;
        case kCompareS32: step.literal.s = Load<int32_t>(literal); break;
        case kCompareS64: step.literal.s = Load<int64_t>(literal); break;
        case kCompareU8: step.literal.u = Load<uint8_t>(literal); break;
        case kCompareU16: step.literal.u = Load<uint16_t>(literal); break;
        case kCompareU32: step.literal.u = Load<uint32_t>(literal); break;
        case kCompareF32: step.literal.f = Load<float>(literal); break;
        case kCompareText: step.literal.text = static_cast<const char*>(literal); break;
        case kCompareBool: step.literal.u = Load<uint8_t>(literal) != 0 ? 1u : 0u; break;
        default: break;
    }
    return step;
}

bool IsLogical(const FilterNode* node) { return node->op == kOpAnd || node->op == kOpOr; }

struct Frame {
    const FilterNode* node; /* null: a missing operand, which holds */
    int32_t onTrue;
    int32_t onFalse;
    size_t label;           /* the label of the right operand's first step */
    int stage;
};

bool Compile(const FilterNode* root, std::vector<CriteriaStep>* steps) {
    std::vector<int32_t> labels;
    std::vector<Frame> stack;
    stack.push_back(Frame{root, kCriteriaMatch, kCriteriaNoMatch, 0, 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        const FilterNode* n = f.node;
        if (n == nullptr || !IsLogical(n)) {
            CriteriaStep step{};
            if (n == nullptr) {
                step.test = TestCode(kCompareTrue, 0);
            } else {
                step = StepOf(n);
            }
            step.onTrue = f.onTrue;
            step.onFalse = f.onFalse;
            steps->push_back(step);
            stack.pop_back();
            continue;
        }
        if (f.stage == 0) {
            f.stage = 1;
            f.label = labels.size();
            labels.push_back(0);
            const int32_t next = LabelTarget(f.label);
            const bool isAnd = n->op == kOpAnd;
            const Frame left{n->left, isAnd ? next : f.onTrue, isAnd ? f.onFalse : next, 0, 0};
            stack.push_back(left);  // f is not used after this
            continue;
        }
        if (f.stage == 1) {
            f.stage = 2;
            labels[f.label] = static_cast<int32_t>(steps->size());
            const Frame right{n->right, f.onTrue, f.onFalse, 0, 0};
            stack.push_back(right);
            continue;
        }
        stack.pop_back();
    }
    for (CriteriaStep& step : *steps) {
        if (step.onTrue <= kFirstLabel) step.onTrue = labels[static_cast<size_t>(kFirstLabel - step.onTrue)];
        if (step.onFalse <= kFirstLabel) step.onFalse = labels[static_cast<size_t>(kFirstLabel - step.onFalse)];
    }
    return true;
}

}  // namespace

bool CompileCriteria(const FilterNode* root, CriteriaProgram* program) {
    program->steps = nullptr;
    program->count = 0;
    if (root == nullptr) return true;
    std::vector<CriteriaStep> steps;
    try {
        Compile(root, &steps);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (steps.empty() || steps.size() > static_cast<size_t>(INT32_MAX)) return steps.empty();
    auto* copy = static_cast<CriteriaStep*>(malloc(sizeof(CriteriaStep) * steps.size()));
    if (copy == nullptr) return false;
    memcpy(copy, steps.data(), sizeof(CriteriaStep) * steps.size());
    program->steps = copy;
    program->count = static_cast<int32_t>(steps.size());
    return true;
}

#define ORV_CRITERIA_TESTS(kind)                                                                      \
    case TestCode(kind, kOpLess): holds = Test<kind, kOpLess>(step, values); break;                   \
    case TestCode(kind, kOpGreater): holds = Test<kind, kOpGreater>(step, values); break;             \
    case TestCode(kind, kOpLessEqual): holds = Test<kind, kOpLessEqual>(step, values); break;         \
    case TestCode(kind, kOpGreaterEqual): holds = Test<kind, kOpGreaterEqual>(step, values); break;   \
    case TestCode(kind, kOpEqual): holds = Test<kind, kOpEqual>(step, values); break;                 \
    case TestCode(kind, kOpNotEqual): holds = Test<kind, kOpNotEqual>(step, values); break;

namespace {

/* What a row without values reads at every column index (a step's column
 * is 8 bits). */
void* const kNoValues[256] = {};

/* The compiled list's answer for a row; count > 0. */
__attribute__((always_inline)) inline bool Run(const CriteriaStep* steps, const RowObject* row) {
    void* const* values = row != nullptr && row->values != nullptr ? row->values : kNoValues;
    int32_t at = 0;
    for (;;) {
        const CriteriaStep& step = steps[at];
        bool holds = false;
        switch (step.test) {
            ORV_CRITERIA_TESTS(kCompareS8)
            ORV_CRITERIA_TESTS(kCompareS16)
            ORV_CRITERIA_TESTS(kCompareS32)
            ORV_CRITERIA_TESTS(kCompareS64)
            ORV_CRITERIA_TESTS(kCompareU8)
            ORV_CRITERIA_TESTS(kCompareU16)
            ORV_CRITERIA_TESTS(kCompareU32)
            ORV_CRITERIA_TESTS(kCompareF32)
            ORV_CRITERIA_TESTS(kCompareText)
            ORV_CRITERIA_TESTS(kCompareBool)
            case TestCode(kCompareTrue, 0): holds = true; break;
            default: holds = false; break;
        }
        at = holds ? step.onTrue : step.onFalse;
        if (at < 0) return at == kCriteriaMatch;
    }
}

}  // namespace

bool MatchCriteria(const CriteriaProgram* program, const RowObject* row) {
    if (program == nullptr || program->count == 0) return true;
    return Run(program->steps, row);
}

RowObject* NextMatchingRow(const CriteriaProgram* program, RowObject* row) {
    if (program == nullptr || program->count == 0) return row;
    const CriteriaStep* steps = program->steps;
    // One loop over the rows with the list at hand: no call per row.
    while (row != nullptr && !Run(steps, row)) row = row->next;
    return row;
}

#undef ORV_CRITERIA_TESTS

void FreeCriteriaProgram(CriteriaProgram* program) {
    if (program == nullptr) return;
    free(program->steps);
    program->steps = nullptr;
    program->count = 0;
}

}  // namespace orv
