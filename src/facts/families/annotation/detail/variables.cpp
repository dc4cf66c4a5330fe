#include "facts/families/annotation/detail/variables.hpp"

#include <algorithm>
#include <cstdint>

#include "facts/syntax/start_of.hpp"

namespace tovra::facts::families::annotation::detail {
namespace {

namespace ps = platform::python_syntax;

bool is_enum_base(const ps::Expression& base) {
    std::string_view name;
    if (const auto* plain = base.as<ps::Name>()) {
        name = plain->id;
    } else if (const auto* attribute = base.as<ps::Attribute>()) {
        name = attribute->attr;
    }
    return name == "Enum" || name == "StrEnum";
}

template <class Lines>
void append_variable_rows(const ps::Statement& statement, std::span<const std::string_view> exempt,
                          const Lines& lines, std::string_view source,
                          std::vector<NamedLocationRow>& rows) {
    std::span<const ps::Expression* const> targets;
    if (const auto* assign = statement.as<ps::Assign>()) {
        targets = assign->targets;
    } else if (const auto* augmented = statement.as<ps::AugAssign>()) {
        targets = {&augmented->target, 1};
    }
    for (const ps::Expression* target : targets) {
        const auto* name = target->as<ps::Name>();
        if (name == nullptr || std::ranges::find(exempt, name->id) != exempt.end()) {
            continue;
        }
        // Placed as syntax::start_of places the name.
        const auto at = lines.locate(std::min<std::uint64_t>(name->range.start, source.size()));
        rows.push_back({name->id, at.line, at.column});
    }
}

}  // namespace

void variable_rows(const ps::Statement& statement, std::span<const std::string_view> exempt,
                   const positions::LineIndex& lines, std::string_view source,
                   std::vector<NamedLocationRow>& rows) {
    append_variable_rows(statement, exempt, lines, source, rows);
}

void variable_rows(const ps::Statement& statement, std::span<const std::string_view> exempt,
                   const positions::LineLocator& lines, std::string_view source,
                   std::vector<NamedLocationRow>& rows) {
    append_variable_rows(statement, exempt, lines, source, rows);
}

bool is_enum_class(const ps::ClassDef& definition) {
    if (definition.arguments == nullptr) {
        return false;
    }
    return std::ranges::any_of(definition.arguments->positional,
                               [](const ps::Expression* base) { return is_enum_base(*base); });
}

bool is_literal_assignment(const ps::Statement& statement) {
    const auto* assign = statement.as<ps::Assign>();
    if (assign == nullptr || assign->targets.size() != 1 || !assign->targets[0]->is<ps::Name>()) {
        return false;
    }
    const ps::Expression* value = assign->value;
    while (const auto* unary = value->as<ps::UnaryOp>()) {
        if (unary->op != ps::UnaryOperator::plus && unary->op != ps::UnaryOperator::minus) {
            return false;
        }
        value = unary->operand;
    }
    switch (value->kind) {
        case ps::ExpressionKind::StringLiteral:
        case ps::ExpressionKind::BytesLiteral:
        case ps::ExpressionKind::FString:
        case ps::ExpressionKind::NumberLiteral:
        case ps::ExpressionKind::BooleanLiteral:
            return true;
        default:
            return false;
    }
}

}  // namespace tovra::facts::families::annotation::detail
