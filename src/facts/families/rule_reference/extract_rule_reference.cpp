#include "facts/families/rule_reference/extract_rule_reference.hpp"

#include "facts/common/enclosing_definitions.hpp"
#include "facts/families/rule_reference/detail/assignments.hpp"
#include "facts/program/program_handle.hpp"
#include "facts/syntax/breadth.hpp"
#include "facts/syntax/start_of.hpp"

namespace tovra::facts::families::rule_reference {
namespace {

namespace ps = platform::python_syntax;
using syntax::NodesWithParents;
using syntax::ShapeNode;

// A name, or an attribute whose chain starts from a name (subscripts read through).
std::optional<QualifiedReferenceRow> value_reference(const ps::Expression* value,
                                                     common::ReferenceTexts& texts) {
    if (value == nullptr || !(value->is<ps::Name>() || value->is<ps::Attribute>())) {
        return std::nullopt;
    }
    QualifiedReferenceRow reference = common::qualified_reference(*value, texts);
    if (reference.parts.empty()) {
        return std::nullopt;
    }
    return reference;
}

// Fills a new row in place.
void fill_assignment_row(AssignmentReferenceRow& row, const detail::AssignmentParts& parts,
                         std::uint32_t position, const NodesWithParents& walk,
                         const common::EnclosingDefinitions& owners,
                         const positions::LineIndex& lines, std::string_view source,
                         common::ReferenceTexts& texts) {
    const positions::LinePosition start = syntax::start_of(walk.nodes[position], lines, source);
    row.line = start.line;
    row.column = start.column;
    if (const common::DefinitionRef owner = owners.nearest_class(position)) {
        row.nearest_class = *owner;
    }
    if (const common::DefinitionRef owner = owners.nearest_function(position)) {
        row.nearest_function = *owner;
    }
    for (const ps::Expression* target : parts.targets) {
        detail::stored_target_names(*target, row.target_names);
    }
    row.value_reference = value_reference(parts.value, texts);
}

std::optional<QualifiedReferenceRow> operand_reference(const ps::Expression& operand,
                                                       common::ReferenceTexts& texts) {
    if (operand.is<ps::Name>() || operand.is<ps::Attribute>() || operand.is<ps::Subscript>()) {
        return common::qualified_reference(operand, texts);
    }
    return std::nullopt;
}

void fill_comparison_row(ComparisonRow& row, const ps::Compare& compare, const ShapeNode& node,
                         const positions::LineIndex& lines, std::string_view source,
                         common::ReferenceTexts& texts) {
    const positions::LinePosition start = syntax::start_of(node, lines, source);
    row.line = start.line;
    row.column = start.column;
    row.operands.reserve(compare.comparators.size() + 1);
    row.operands.push_back(operand_reference(*compare.left, texts));
    for (const ps::Expression* operand : compare.comparators) {
        row.operands.push_back(operand_reference(*operand, texts));
    }
}

const ps::Compare* compare_of(const ShapeNode& node) noexcept {
    return node.kind() == syntax::ShapeKind::expression ? node.expression().as<ps::Compare>()
                                                        : nullptr;
}

RuleReferenceRows rule_reference_rows(const NodesWithParents& walk,
                                      const common::EnclosingDefinitions& owners,
                                      const positions::LineIndex& lines, std::string_view source) {
    RuleReferenceRows rows;
    auto& assignments = rows.first;
    auto& comparisons = rows.second;
    for (std::uint32_t position = 0; position < walk.nodes.size(); ++position) {
        const ShapeNode& node = walk.nodes[position];
        if (const auto parts = detail::assignment_parts(node)) {
            fill_assignment_row(assignments.emplace_back(), *parts, position, walk, owners, lines,
                                source, *rows.texts);
        } else if (const ps::Compare* compare = compare_of(node)) {
            fill_comparison_row(comparisons.emplace_back(), *compare, node, lines, source,
                                *rows.texts);
        }
    }
    return rows;
}

}  // namespace

RuleReferenceRows extract_rule_references(const ps::Module& module,
                                          const positions::LineIndex& lines,
                                          std::string_view source) {
    const NodesWithParents walk = syntax::breadth_first_with_parents(module);
    return rule_reference_rows(walk, common::EnclosingDefinitions(walk, lines, source), lines,
                               source);
}

RuleReferenceRows extract_rule_references(const program::ProgramData& program) {
    return rule_reference_rows(program.module_nodes(), *program.enclosing_definitions(),
                               program.lines, program.parsed.source());
}

}  // namespace tovra::facts::families::rule_reference
