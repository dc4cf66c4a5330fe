#pragma once

#include <string>
#include <vector>

#include "facts/positions/models.hpp"

namespace tovra::facts::families::control_flow {

// One conditional inside one function: an `if`, each `elif`, a `while`, a `match`, a conditional
// expression, or one `if` condition of a comprehension clause. A conditional inside a nested
// function has a row for every enclosing function.
struct FunctionConditionalRow {
    std::string function_name;
    // The dotted name of each decorator of the function, in source order.
    std::vector<std::string> decorator_names;
    // The conditional's own range; an `elif` runs to the end of the last clause of its `if`.
    positions::SourceRangeRow range;

    friend bool operator==(const FunctionConditionalRow&, const FunctionConditionalRow&) = default;
};

struct ControlFlowRows {
    // Plain functions first, then `async` ones, each group breadth first; the rows of one function
    // breadth first below it.
    std::vector<FunctionConditionalRow> function_conditionals;
    // The starts of complex comprehensions: list, then set, then dict comprehensions, then
    // generators, each group breadth first.
    std::vector<positions::LinePosition> complex_comprehensions;
    // The starts of the conditionals in the bodies of the module's top-level functions and
    // classes, ascending, without duplicates.
    std::vector<positions::LinePosition> test_conditionals;

    friend bool operator==(const ControlFlowRows&, const ControlFlowRows&) = default;
};

}  // namespace tovra::facts::families::control_flow
