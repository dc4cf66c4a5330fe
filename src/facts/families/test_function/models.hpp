#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "facts/positions/models.hpp"

namespace tovra::facts::families::test_function {

using positions::LinePosition;

// One case expression of the values of a parametrize decorator.
struct ParametrizeCaseRow {
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    // The callee of a call whose callee is a bare name (`RuleCase(...)`); none otherwise.
    std::optional<std::string> constructor;
    bool is_dict = false;

    friend bool operator==(const ParametrizeCaseRow&, const ParametrizeCaseRow&) = default;
};

// The first `pytest.mark.parametrize(...)` decorator of a test function.
struct ParametrizeRow {
    // Positional arguments of the call, saturating.
    std::uint32_t argument_count = 0;
    // The first positional argument when it is a string literal, unsplit. Decoded: it may hold
    // lone surrogates.
    std::optional<std::string> argnames;
    bool has_ids = false;
    // `ids=lambda case: case.description`.
    bool ids_describe_cases = false;
    // The second positional argument is a list, set or dict comprehension or a generator.
    bool values_is_comprehension = false;
    // ... is a list or tuple display; ... one without elements.
    bool values_is_literal = false;
    bool values_is_empty = false;
    // The elements of a display, or the element (key) of a comprehension.
    std::vector<ParametrizeCaseRow> cases;

    friend bool operator==(const ParametrizeRow&, const ParametrizeRow&) = default;
};

// One parametrize decorator as a dimension of the parameter space of a test.
struct DimensionRow {
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    // The comma-separated names of a string first argument, trimmed, empty ones dropped.
    std::vector<std::string> parameter_names;
    // The start of the values argument as written; none with fewer than two positional arguments.
    std::optional<LinePosition> values_position;
    // The starts of the rule-case calls of a display of rule-case calls only (the display written
    // in the decorator or assigned once at top level above it); empty otherwise.
    std::vector<LinePosition> rule_case_positions;
    // There are values, and they are not statically known to be rule cases only.
    bool values_unverified = false;

    friend bool operator==(const DimensionRow&, const DimensionRow&) = default;
};

// One pytest test function: a `def` or `async def` named "test_..." anywhere in the module.
// The name and the argument names are views into the parse, which the program keeps alive with
// its rows.
struct TestFunctionRow {
    std::string_view name;
    // The `def` (or `async`) keyword, after any decorators.
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    // The regular (positional-or-keyword) parameters, in order.
    std::vector<std::string_view> argument_names;
    // The annotation of the regular parameter `test_case` when it is a bare name.
    std::optional<std::string> test_case_annotation;
    std::optional<ParametrizeRow> parametrize;
    // The body reads `test_case.<...>.expected_<...>`.
    bool reads_expected_attribute = false;
    // The conditionals of the body, ascending, without duplicates.
    std::vector<LinePosition> conditional_positions;
    // One per parametrize decorator, top to bottom.
    std::vector<DimensionRow> dimensions;

    friend bool operator==(const TestFunctionRow&, const TestFunctionRow&) = default;
};

// Plain functions first, then `async` ones, each group breadth first.
using TestFunctionRows = std::vector<TestFunctionRow>;

}  // namespace tovra::facts::families::test_function
