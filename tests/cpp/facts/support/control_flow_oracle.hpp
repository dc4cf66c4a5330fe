#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "facts/families/control_flow/models.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::oracles {

// The control-flow rows of a module found a second way, the one the family's program form is
// checked against: one scan of every node of a walk of the module's own (ConditionalScan), each
// node told the function and the test body it stands in on the way down and whether a
// comprehension stands below it on the way up, where the family reads only the nodes of interest
// from the program's table of definitions. It shares with the family the rows of one conditional,
// the decorator names and the order of the comprehension groups.
families::control_flow::ControlFlowRows reference_control_flow(
    const platform::python_syntax::Module& module, const positions::LineIndex& lines,
    std::string_view source);

// The starts of the conditionals in the bodies of `definitions` (functions and classes; their
// decorators, defaults and annotations are not looked at), ascending, without duplicates, by the
// same scan of each definition's own walk. Here a conditional is an `if`, an `elif`, a `match`, a
// conditional expression, or a comprehension with an `if` condition that is not complex; `while`
// loops do not count.
std::vector<positions::LinePosition> reference_test_conditionals(
    std::span<const platform::python_syntax::Statement* const> definitions,
    const positions::LineIndex& lines, std::string_view source);

}  // namespace tovra::facts::oracles
