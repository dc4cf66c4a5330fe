#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tovra::facts::families::function {

// The size measures of one function definition (plain or `async`, at any depth). Everything
// below the definition counts: its body at any depth, nested functions and classes included,
// and its own decorators, defaults, annotations and type parameters. Counts saturate at the
// largest 32-bit value.
struct FunctionMetricRow {
    std::string name;
    // Where the definition starts: its `def` or `async` keyword, after any decorators.
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    // Statements and `elif` clauses.
    std::uint32_t statement_count = 0;
    // Distinct dotted names of the callees (`os.path.join`); calls of anything else count none.
    std::uint32_t distinct_call_count = 0;
    // Distinct bare names bound by `=` or by an annotated assignment.
    std::uint32_t local_count = 0;
    // Distinct parameter names of every kind, without "self" and "cls".
    std::uint32_t argument_count = 0;
    // Positional-only and regular parameters not named "self" or "cls".
    std::uint32_t positional_argument_count = 0;
    // The name starts and ends with "__" (so "__" itself too).
    bool is_dunder = false;

    friend bool operator==(const FunctionMetricRow&, const FunctionMetricRow&) = default;
};

// The function family of a module: a row per definition, all plain `def` statements in
// breadth-first order and then all `async def` statements in breadth-first order, and the rows
// of the module-level definitions as indexes into that list, in module-body order.
struct FunctionMetricRows {
    std::vector<FunctionMetricRow> rows;
    std::vector<std::size_t> module_level_indexes;

    friend bool operator==(const FunctionMetricRows&, const FunctionMetricRows&) = default;
};

}  // namespace tovra::facts::families::function
