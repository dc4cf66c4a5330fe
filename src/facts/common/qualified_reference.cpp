#include "facts/common/qualified_reference.hpp"

#include <algorithm>
#include <cstddef>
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

// Measured first, then written from the end back, like the chain is walked: one allocation at
// most, however long the chain.
std::optional<std::string> lenient_reference_name(const ps::Expression& expression) {
    std::size_t length = 0;
    std::size_t attributes = 0;
    const ps::Expression* inner = &expression;
    while (const auto* attribute = inner->as<ps::Attribute>()) {
        length += attribute->attr.size();
        ++attributes;
        inner = attribute->value;
    }
    const auto* name = inner->as<ps::Name>();
    if (name == nullptr && attributes == 0) {
        return std::nullopt;
    }
    // A dot between two pieces, the name counting as the first when there is one.
    const std::size_t pieces = attributes + (name != nullptr ? 1 : 0);
    length += pieces - 1 + (name != nullptr ? name->id.size() : 0);
    std::string dotted(length, '.');
    std::size_t end = length;
    for (const ps::Expression* at = &expression; const auto* attribute = at->as<ps::Attribute>();
         at = attribute->value) {
        end -= attribute->attr.size();
        std::ranges::copy(attribute->attr, dotted.begin() + static_cast<std::ptrdiff_t>(end));
        end -= end > 0 ? 1 : 0;  // the dot before the piece
    }
    if (name != nullptr) {
        std::ranges::copy(name->id, dotted.begin());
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
