#include "facts/families/rule_reference/extract_rule_reference.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/families/rule_reference/detail/assignments.hpp"
#include "facts/positions/line_locator.hpp"
#include "facts/program/parsed_program.hpp"
#include "facts/syntax/breadth.hpp"

namespace tovra::facts::families::rule_reference {
namespace {

namespace ps = platform::python_syntax;
using syntax::NodesWithParents;

// A name, or an attribute whose chain starts from a name (subscripts read through), described in
// place in `reference`; none for anything else. `source`: the text the parse read, whose dotted
// names the rows may view.
void describe_value(const ps::Expression* value, common::ReferenceTexts& texts,
                    std::string_view source, std::optional<QualifiedReferenceRow>& reference) {
    if (value == nullptr || !(value->is<ps::Name>() || value->is<ps::Attribute>())) {
        reference.reset();
        return;
    }
    common::describe_reference(*value, texts, source, reference.emplace());
    if (reference->parts.empty()) {
        reference.reset();
    }
}

// Where an assignment statement or a comparison starts, as syntax::start_of tells it: the start
// of its own range (neither is a definition, placed at its keyword).
positions::LinePosition start_from(std::uint32_t start, const positions::LineLocator& lines,
                                   std::string_view source) noexcept {
    return lines.locate(std::min<std::uint64_t>(start, source.size()));
}

// Fills a new row in place.
void fill_assignment_row(AssignmentReferenceRow& row, const detail::AssignmentParts& parts,
                         std::uint32_t position, const NodesWithParents& walk,
                         const common::EnclosingDefinitions& owners,
                         const positions::LineLocator& lines, std::string_view source,
                         common::ReferenceTexts& texts, std::vector<std::string_view>& names) {
    const positions::LinePosition start =
        start_from(walk.nodes[position].statement().range.start, lines, source);
    row.line = start.line;
    row.column = start.column;
    row.nearest_class = owners.nearest_class(position);
    row.nearest_function = owners.nearest_function(position);
    names.clear();
    for (const ps::Expression* target : parts.targets) {
        // Most targets are a plain name.
        if (const auto* name = target->as<ps::Name>();
            name != nullptr && name->context == ps::ExpressionContext::store) {
            names.push_back(name->id);
        } else {
            detail::stored_target_names(*target, names);
        }
    }
    row.target_names = common::RowList<std::string_view>::copy(names, texts);
    describe_value(parts.value, texts, source, row.value_reference);
}

// A reference for a name, an attribute or a subscript, none for anything else, made in the
// (uninitialised) room at `operand`.
void place_operand_reference(const ps::Expression& operand, common::ReferenceTexts& texts,
                             std::string_view source, std::optional<QualifiedReferenceRow>* at) {
    auto* reference = new (at) std::optional<QualifiedReferenceRow>();
    if (operand.is<ps::Name>() || operand.is<ps::Attribute>() || operand.is<ps::Subscript>()) {
        common::describe_reference(operand, texts, source, reference->emplace());
    }
}

void fill_comparison_row(ComparisonRow& row, const ps::Compare& compare,
                         const positions::LineLocator& lines, std::string_view source,
                         common::ReferenceTexts& texts) {
    const positions::LinePosition start = start_from(compare.range.start, lines, source);
    row.line = start.line;
    row.column = start.column;
    const std::size_t count = compare.comparators.size() + 1;
    auto* operands = static_cast<std::optional<QualifiedReferenceRow>*>(
        texts.allocate(count * sizeof(std::optional<QualifiedReferenceRow>),
                       alignof(std::optional<QualifiedReferenceRow>)));
    place_operand_reference(*compare.left, texts, source, operands);
    for (std::size_t i = 1; i < count; ++i) {
        place_operand_reference(*compare.comparators[i - 1], texts, source, operands + i);
    }
    row.operands = common::RowList<std::optional<QualifiedReferenceRow>>(operands, count);
}

// `source`: the parse's own copy of the text, whose dotted names the rows may view.
RuleReferenceRows rule_reference_rows(
    const NodesWithParents& walk, std::shared_ptr<const common::EnclosingDefinitions> definitions,
    const positions::LineLocator& lines, std::string_view source) {
    const common::EnclosingDefinitions& owners = *definitions;
    RuleReferenceRows rows;
    rows.definitions = std::move(definitions);
    std::vector<std::string_view> names;  // those of one assignment
    auto& assignments = rows.first;
    auto& comparisons = rows.second;
    // Plain and annotated assignments, merged in walk order.
    const auto plain = owners.positions_of(ps::StatementKind::Assign);
    const auto annotated = owners.positions_of(ps::StatementKind::AnnAssign);
    assignments.reserve(plain.size() + annotated.size());
    for (std::size_t p = 0, a = 0; p < plain.size() || a < annotated.size();) {
        const bool take_plain =
            a == annotated.size() || (p < plain.size() && plain[p] < annotated[a]);
        const std::uint32_t position = take_plain ? plain[p++] : annotated[a++];
        fill_assignment_row(assignments.emplace_back(),
                            *detail::assignment_parts(walk.nodes[position]), position, walk, owners,
                            lines, source, *rows.texts, names);
    }
    const auto compares = owners.positions_of(ps::ExpressionKind::Compare);
    comparisons.reserve(compares.size());
    for (const std::uint32_t position : compares) {
        fill_comparison_row(comparisons.emplace_back(),
                            *walk.nodes[position].expression().as<ps::Compare>(), lines, source,
                            *rows.texts);
    }
    return rows;
}

}  // namespace

RuleReferenceRows extract_rule_references(const program::ParsedProgram& program) {
    return rule_reference_rows(program.module_nodes(), program.enclosing_definitions(),
                               program.line_locator(), program.parsed.source());
}

}  // namespace tovra::facts::families::rule_reference
