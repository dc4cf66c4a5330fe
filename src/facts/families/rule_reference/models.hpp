#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "facts/common/definition_identity.hpp"
#include "facts/common/qualified_reference.hpp"

namespace tovra::facts::families::rule_reference {

using common::DefinitionIdentityRow;
using common::QualifiedReferenceRow;

// One plain or annotated assignment statement.
struct AssignmentReferenceRow {
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    std::optional<DefinitionIdentityRow> nearest_class;
    std::optional<DefinitionIdentityRow> nearest_function;  // `def` or `async def`
    // The names the targets bind, in source order, repeated names kept; attribute and subscript
    // targets bind none.
    std::vector<std::string> target_names;
    // The assigned value when it is a dotted name (a name, or attributes over a name, subscripts
    // read through).
    std::optional<QualifiedReferenceRow> value_reference;

    friend bool operator==(const AssignmentReferenceRow&, const AssignmentReferenceRow&) = default;
};

// One comparison expression (a chained one is one comparison).
struct ComparisonRow {
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    // The left operand, then each right-hand one: a reference for a name, an attribute or a
    // subscript, none for anything else.
    std::vector<std::optional<QualifiedReferenceRow>> operands;

    friend bool operator==(const ComparisonRow&, const ComparisonRow&) = default;
};

// Every assignment (`first`) and every comparison (`second`) of a module, each list breadth
// first, with the texts of their references that the parse does not hold.
struct RuleReferenceRows {
    std::vector<AssignmentReferenceRow> first;
    std::vector<ComparisonRow> second;
    std::unique_ptr<common::ReferenceTexts> texts = std::make_unique<common::ReferenceTexts>();

    friend bool operator==(const RuleReferenceRows& left, const RuleReferenceRows& right) {
        return left.first == right.first && left.second == right.second;
    }
};

}  // namespace tovra::facts::families::rule_reference
