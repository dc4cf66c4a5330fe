#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "facts/common/definition_chain.hpp"
#include "facts/common/definition_identity.hpp"
#include "facts/common/qualified_reference.hpp"
#include "facts/common/row_list.hpp"

namespace tovra::facts::common {
class EnclosingDefinitions;
}  // namespace tovra::facts::common

namespace tovra::facts::families::rule_reference {

using common::DefinitionIdentityRow;
using common::DefinitionRef;
using common::QualifiedReferenceRow;

// One plain or annotated assignment statement.
struct AssignmentReferenceRow {
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    // Rows of the module's table of definitions, which RuleReferenceRows keeps.
    DefinitionRef nearest_class;
    DefinitionRef nearest_function;  // `def` or `async def`
    // The names the targets bind, in source order, repeated names kept; attribute and subscript
    // targets bind none.
    common::RowList<std::string_view> target_names;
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
    common::RowList<std::optional<QualifiedReferenceRow>> operands;

    friend bool operator==(const ComparisonRow&, const ComparisonRow&) = default;
};

// Every assignment (`first`) and every comparison (`second`) of a module, each list breadth
// first, with the texts of their references and lists that the parse does not hold, and the
// table of definitions that the rows refer to.
struct RuleReferenceRows {
    std::vector<AssignmentReferenceRow> first;
    std::vector<ComparisonRow> second;
    std::unique_ptr<common::ReferenceTexts> texts = std::make_unique<common::ReferenceTexts>();
    std::shared_ptr<const common::EnclosingDefinitions> definitions;

    friend bool operator==(const RuleReferenceRows& left, const RuleReferenceRows& right) {
        return left.first == right.first && left.second == right.second;
    }
};

}  // namespace tovra::facts::families::rule_reference
