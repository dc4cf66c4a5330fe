#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "facts/common/definition_identity.hpp"
#include "facts/common/qualified_reference.hpp"

namespace tovra::facts::families::rule_call {

using common::DefinitionIdentityRow;
using common::QualifiedReferenceRow;

// The exact source text of a string literal, prefixes, quotes and every part of an implicit
// concatenation included (with what stands between the parts).
struct SourceText {
    std::string text;
    friend bool operator==(const SourceText&, const SourceText&) = default;
};

// The value of a bytes literal, its parts joined.
struct ByteString {
    std::string bytes;
    friend bool operator==(const ByteString&, const ByteString&) = default;
};

// An integer in decimal digits, or, from 2**64 on, the literal as written (prefix and
// underscores kept: what Python's `int(text, 0)` reads).
struct IntegerText {
    std::string text;
    friend bool operator==(const IntegerText&, const IntegerText&) = default;
};

struct ComplexValue {
    double real = 0.0;
    double imaginary = 0.0;
    friend bool operator==(const ComplexValue&, const ComplexValue&) = default;
};

// The value of a literal argument; the alternatives in this order: string, bytes, integer,
// float, complex, boolean, and nothing (for `None` and `...`).
using LiteralValue =
    std::variant<SourceText, ByteString, IntegerText, double, ComplexValue, bool, std::monostate>;

// One positional argument of a call that is a literal.
struct LiteralArgumentRow {
    std::size_t index = 0;  // among every positional argument of the call, starred ones included
    // "string", "bytes", "integer", "float", "complex", "boolean", "none" or "ellipsis"
    std::string kind;
    LiteralValue value;

    friend bool operator==(const LiteralArgumentRow&, const LiteralArgumentRow&) = default;
};

// One call expression and what surrounds it.
struct RuleNamedCallRow {
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    std::optional<std::string> callee_name;  // the callee's dotted name
    QualifiedReferenceRow callee;
    std::optional<DefinitionIdentityRow> nearest_class;
    std::optional<DefinitionIdentityRow> nearest_function;
    std::vector<DefinitionIdentityRow> enclosing_classes;    // nearest first
    std::vector<DefinitionIdentityRow> enclosing_functions;  // `def` and `async def`, nearest first
    bool in_loop = false;  // a `for`, `async for` or `while` among its ancestors
    std::vector<LiteralArgumentRow> literal_arguments;
    bool discarded = false;    // the whole of an expression statement
    bool calls_super = false;  // the callee is the bare name `super`

    friend bool operator==(const RuleNamedCallRow&, const RuleNamedCallRow&) = default;
};

// One function definition around a call.
struct LocalCallEdgeRow {
    std::uint32_t line = 1;  // the call's start
    std::uint32_t column = 0;
    DefinitionIdentityRow caller;
    std::optional<DefinitionIdentityRow> caller_class;  // the nearest class around the caller
    QualifiedReferenceRow callee;
    bool in_loop = false;  // the call's own flag

    friend bool operator==(const LocalCallEdgeRow&, const LocalCallEdgeRow&) = default;
};

// Every call of a module breadth first, and the edges of each call from its functions, nearest
// first.
using RuleCallRows = std::pair<std::vector<RuleNamedCallRow>, std::vector<LocalCallEdgeRow>>;

}  // namespace tovra::facts::families::rule_call
