#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "facts/common/definition_chain.hpp"
#include "facts/common/definition_identity.hpp"
#include "facts/common/qualified_reference.hpp"
#include "facts/common/row_list.hpp"
#include "facts/common/row_ref.hpp"

namespace tovra::facts::common {
class EnclosingDefinitions;
}  // namespace tovra::facts::common

namespace tovra::facts::families::rule_call {

using common::DefinitionChain;
using common::DefinitionIdentityRow;
using common::DefinitionRef;
using common::QualifiedReferenceRow;

// The exact source text of a string literal, prefixes, quotes and every part of an implicit
// concatenation included (with what stands between the parts).
struct SourceText {
    std::string_view text;
    friend bool operator==(const SourceText&, const SourceText&) = default;
};

// The value of a bytes literal, its parts joined.
struct ByteString {
    std::string_view bytes;
    friend bool operator==(const ByteString&, const ByteString&) = default;
};

// An integer in decimal digits, or, from 2**64 on, the literal as written (prefix and
// underscores kept: what Python's `int(text, 0)` reads).
struct IntegerText {
    std::string_view text;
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
    std::string_view kind;
    LiteralValue value;

    friend bool operator==(const LiteralArgumentRow&, const LiteralArgumentRow&) = default;
};

// The literal arguments of one call, kept with the texts of the rows.
using LiteralArguments = common::RowList<LiteralArgumentRow>;

// One call expression and what surrounds it. The definitions around it are those of the module's
// table of definitions, which RuleCallRows keeps.
struct RuleNamedCallRow {
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    std::optional<std::string_view> callee_name;  // the callee's dotted name
    QualifiedReferenceRow callee;
    DefinitionRef nearest_class;
    DefinitionRef nearest_function;
    DefinitionChain enclosing_classes;    // nearest first
    DefinitionChain enclosing_functions;  // `def` and `async def`, nearest first
    bool in_loop = false;                 // a `for`, `async for` or `while` among its ancestors
    LiteralArguments literal_arguments;
    bool discarded = false;    // the whole of an expression statement
    bool calls_super = false;  // the callee is the bare name `super`

    friend bool operator==(const RuleNamedCallRow&, const RuleNamedCallRow&) = default;
};

// One function definition around a call: the definitions are those of the module's table, the
// callee that of the call's row.
struct LocalCallEdgeRow {
    std::uint32_t line = 1;  // the call's start
    std::uint32_t column = 0;
    DefinitionRef caller;
    DefinitionRef caller_class;  // the nearest class around the caller
    common::RowRef<QualifiedReferenceRow> callee;
    bool in_loop = false;  // the call's own flag

    friend bool operator==(const LocalCallEdgeRow&, const LocalCallEdgeRow&) = default;
};

// Every call of a module breadth first (`first`), and the edges of each call from its functions,
// nearest first (`second`), with the table of definitions that the rows refer to. The edges
// refer to the calls' rows: the rows move but are never copied.
struct RuleCallRows {
    RuleCallRows() = default;
    RuleCallRows(RuleCallRows&&) noexcept = default;
    RuleCallRows& operator=(RuleCallRows&&) noexcept = default;
    RuleCallRows(const RuleCallRows&) = delete;
    RuleCallRows& operator=(const RuleCallRows&) = delete;

    std::vector<RuleNamedCallRow> first;
    std::vector<LocalCallEdgeRow> second;
    std::shared_ptr<const common::EnclosingDefinitions> definitions;
    // The callees' texts that the parse does not hold, and the lists of literal arguments.
    std::unique_ptr<common::ReferenceTexts> texts = std::make_unique<common::ReferenceTexts>();

    friend bool operator==(const RuleCallRows& left, const RuleCallRows& right) {
        return left.first == right.first && left.second == right.second;
    }
};

}  // namespace tovra::facts::families::rule_call
