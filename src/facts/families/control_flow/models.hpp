#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "facts/positions/models.hpp"

namespace tovra::facts::families::control_flow {

// One conditional inside one function: an `if`, each `elif`, a `while`, a `match`, a conditional
// expression, or one `if` condition of a comprehension clause. A conditional inside a nested
// function has a row for every enclosing function.
struct FunctionConditionalRow {
    std::string_view function_name;  // a view into the parse, which outlives the rows
    // The dotted name of each decorator of the function, in source order: the function's one list
    // among ControlFlowRows::decorator_lists, shared by its rows.
    std::span<const std::string> decorator_names;
    // The conditional's own range; an `elif` runs to the end of the last clause of its `if`.
    positions::SourceRangeRow range;

    friend bool operator==(const FunctionConditionalRow& left,
                           const FunctionConditionalRow& right) {
        return left.function_name == right.function_name &&
               std::ranges::equal(left.decorator_names, right.decorator_names) &&
               left.range == right.range;
    }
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
    // The decorator names of the functions with rows and decorators, a list per function, which
    // the rows view: they move with the rows (which are therefore not copied).
    std::unique_ptr<std::deque<std::vector<std::string>>> decorator_lists;

    friend bool operator==(const ControlFlowRows& left, const ControlFlowRows& right) {
        return left.function_conditionals == right.function_conditionals &&
               left.complex_comprehensions == right.complex_comprehensions &&
               left.test_conditionals == right.test_conditionals;
    }
};

}  // namespace tovra::facts::families::control_flow
