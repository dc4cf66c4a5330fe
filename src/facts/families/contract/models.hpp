#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "facts/positions/models.hpp"

namespace tovra::facts::families::contract {

// What one function definition (plain or `async`, at any depth) declares it returns and what its
// body does.
struct FunctionContractRow {
    std::string_view name;  // a view into the parse of the module, which outlives the rows
    // The return annotation's category: "missing", "none", "bool", "type-guard", "type-is",
    // "iterator", "generator", "async-iterator", "async-generator" or "other" (a static text).
    std::string_view category;
    // The return annotation written back as source; the value of a string annotation; "missing"
    // without an annotation; none when the annotation holds something that is not written back.
    // String values may hold lone surrogates, encoded as if they were scalar values.
    std::optional<std::string> annotation_text;
    // The first `return` of the body that returns a value other than the constant None.
    std::optional<positions::LinePosition> value_return;
    // Where the definition starts: its `def` or `async` keyword, after any decorators.
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    // The body yields (`yield` or `yield from` outside nested functions, classes and lambdas).
    bool yields = false;

    friend bool operator==(const FunctionContractRow&, const FunctionContractRow&) = default;
};

// The contract family of a module, one row per definition in source order.
using FunctionContractRows = std::vector<FunctionContractRow>;

}  // namespace tovra::facts::families::contract
