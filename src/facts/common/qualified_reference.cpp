#include "facts/common/qualified_reference.hpp"

#include <string_view>

#include "facts/syntax/references.hpp"

namespace tovra::facts::common {
namespace {

namespace ps = platform::python_syntax;

const char* kind_of(const ps::Expression& expression) noexcept {
    switch (expression.kind) {
        case ps::ExpressionKind::Name:
            return "name";
        case ps::ExpressionKind::Attribute:
            return "attribute";
        case ps::ExpressionKind::Subscript:
            return "subscript";
        default:
            return "other";
    }
}

}  // namespace

std::optional<std::string> lenient_reference_name(const ps::Expression& expression) {
    // The attributes from the outside in, then what the chain starts from.
    std::vector<std::string_view> attributes;
    const ps::Expression* inner = &expression;
    while (const auto* attribute = inner->as<ps::Attribute>()) {
        attributes.push_back(attribute->attr);
        inner = attribute->value;
    }
    std::string dotted;
    if (const auto* name = inner->as<ps::Name>()) {
        dotted = name->id;
    } else if (attributes.empty()) {
        return std::nullopt;
    }
    for (auto piece = attributes.rbegin(); piece != attributes.rend(); ++piece) {
        if (!dotted.empty()) {
            dotted += '.';
        }
        dotted += *piece;
    }
    return dotted;
}

std::optional<std::string> reference_base_name(const ps::Expression& expression) {
    const ps::Expression* inner = &expression;
    while (const auto* subscript = inner->as<ps::Subscript>()) {
        inner = subscript->value;
    }
    if (const auto* name = inner->as<ps::Name>()) {
        return std::string(name->id);
    }
    if (const auto* attribute = inner->as<ps::Attribute>()) {
        return std::string(attribute->attr);
    }
    return std::nullopt;
}

QualifiedReferenceRow qualified_reference(const ps::Expression& expression) {
    QualifiedReferenceRow row;
    row.kind = kind_of(expression);
    row.dotted_name = lenient_reference_name(expression);
    row.terminal_name = reference_base_name(expression);
    if (const auto* attribute = expression.as<ps::Attribute>()) {
        row.receiver_name = reference_base_name(*attribute->value);
    }
    row.parts = syntax::strict_reference_parts(expression);
    return row;
}

}  // namespace tovra::facts::common
