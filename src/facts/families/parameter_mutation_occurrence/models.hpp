#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovra::facts::families::parameter_mutation_occurrence {

// One place where a function changes one of its parameters in place, with how the parameter is
// declared.
struct ParameterMutationOccurrenceRow {
    std::string function_name;
    std::string parameter_name;
    // "positional_only", "positional_or_keyword", "keyword_only", "vararg" or "kwarg".
    std::string parameter_kind;
    // Where the mutating node starts (the statement of an assignment, the call of a method);
    // line 1, column 0 for a node without a span.
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    // The parameter's name is a `Name` somewhere in the value of a `return` of the function.
    bool is_returned = false;
    // The function's name starts and ends with "__".
    bool is_dunder = false;
    // Some decorator of the function has a dotted name ending with ".setter".
    bool is_setter = false;

    friend bool operator==(const ParameterMutationOccurrenceRow&,
                           const ParameterMutationOccurrenceRow&) = default;
};

// The parameter mutation occurrence family of a module: every mutating node once for each
// function it counts for, grouped by function (plain `def` statements breadth first, then
// `async def` statements breadth first), within a function breadth first.
using ParameterMutationOccurrenceRows = std::vector<ParameterMutationOccurrenceRow>;

}  // namespace tovra::facts::families::parameter_mutation_occurrence
