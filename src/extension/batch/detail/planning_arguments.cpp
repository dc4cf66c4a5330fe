/*
 * Turns the Python tuples given to the owner planning into native targets and rules, one converter
 * per tuple shape, each applied to a whole sequence by to_vector.
 */
#include "extension/batch/detail/planning_arguments.hpp"

#include "platform/cpython/conversions.hpp"

namespace tovra::extension::batch::detail {
namespace {

namespace cpython = platform::cpython;
using native::batch::ExecutionRule;
using native::batch::ExecutionTarget;

// The length check comes first because the reads below need items 0 to 4 to exist. The && chain
// stops at the first item that fails, so the exception left set is that item's and later items
// stay unread.
bool to_target(PyObject* item, ExecutionTarget& target) noexcept {
    if (!cpython::check_tuple(item, 5)) {
        return false;
    }
    return cpython::to_utf8_copy(PyTuple_GetItem(item, 0), target.path) &&
           cpython::to_utf8_copy(PyTuple_GetItem(item, 1), target.scope) &&
           cpython::to_utf8_copy(PyTuple_GetItem(item, 2), target.root) &&
           cpython::to_utf8_list(PyTuple_GetItem(item, 3), target.module_parts) &&
           cpython::to_bool(PyTuple_GetItem(item, 4), target.eligible);
}

// Works like to_target, with three texts at items 0 to 2.
bool to_rule(PyObject* item, ExecutionRule& rule) noexcept {
    if (!cpython::check_tuple(item, 3)) {
        return false;
    }
    return cpython::to_utf8_copy(PyTuple_GetItem(item, 0), rule.code) &&
           cpython::to_utf8_copy(PyTuple_GetItem(item, 1), rule.family) &&
           cpython::to_utf8_copy(PyTuple_GetItem(item, 2), rule.anchor);
}

}  // namespace

bool to_execution_targets(PyObject* object, std::vector<ExecutionTarget>& out) noexcept {
    return cpython::to_vector(object, out, to_target);
}

bool to_execution_rules(PyObject* object, std::vector<ExecutionRule>& out) noexcept {
    return cpython::to_vector(object, out, to_rule);
}

}  // namespace tovra::extension::batch::detail
