#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovra::facts::families::parameter_mutation {

// A parameter that a function changes in place: an attribute or item assigned through it, or a
// mutating method called on it. One row per function and parameter, at the first such change.
struct ParameterMutationRow {
    std::string function_name;
    std::string parameter_name;
    // Where the first mutating node starts, breadth first (the statement of an assignment, the
    // call of a method); line 1, column 0 for a node without a span.
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    // The parameter's name is a `Name` somewhere in the value of a `return` of the function.
    bool is_returned = false;
    // The function's name starts and ends with "__".
    bool is_dunder = false;
    // Some decorator of the function has a dotted name ending with ".setter".
    bool is_setter = false;

    friend bool operator==(const ParameterMutationRow&, const ParameterMutationRow&) = default;
};

// The parameter mutation family of a module: the rows grouped by function (plain `def`
// statements breadth first, then `async def` statements breadth first), within a function in the
// breadth-first order of the first mutating nodes.
using ParameterMutationRows = std::vector<ParameterMutationRow>;

}  // namespace tovra::facts::families::parameter_mutation
