#include "facts/common/qualified_reference.hpp"

#include <cstddef>
#include <string_view>

namespace tovra::facts::common {
namespace {

namespace ps = platform::python_syntax;

std::string_view kind_of(const ps::Expression& expression) noexcept {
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

// The lenient dotted form (QualifiedReferenceRow::dotted_name): a name is its own text; a chain
// is measured first, then read where it stands in the source or written from the end back, like
// it is walked.
std::optional<std::string_view> lenient_reference_name(const ps::Expression& expression,
                                                       ReferenceTexts& texts,
                                                       std::string_view source) {
    if (const auto* name = expression.as<ps::Name>()) {
        return name->id;
    }
    std::size_t length = 0;
    std::size_t attributes = 0;
    std::string_view right;  // the piece after the one looked at
    bool joined = true;      // the pieces so far stand in the source, a dot between each two
    const ps::Expression* inner = &expression;
    while (const auto* attribute = inner->as<ps::Attribute>()) {
        joined = joined && stands_before(source, attribute->attr, right);
        right = attribute->attr;
        length += right.size();
        ++attributes;
        inner = attribute->value;
    }
    const auto* name = inner->as<ps::Name>();
    if (attributes == 0) {
        return std::nullopt;
    }
    if (name == nullptr && attributes == 1) {
        return expression.as<ps::Attribute>()->attr;
    }
    // A dot between two pieces, the name counting as the first when there is one.
    const std::size_t pieces = attributes + (name != nullptr ? 1 : 0);
    length += pieces - 1 + (name != nullptr ? name->id.size() : 0);
    if (name == nullptr ? joined : joined && stands_before(source, name->id, right)) {
        return std::string_view(name != nullptr ? name->id.data() : right.data(), length);
    }
    char* dotted = static_cast<char*>(texts.allocate(length, 1));
    std::size_t end = length;
    for (const ps::Expression* at = &expression; const auto* attribute = at->as<ps::Attribute>();
         at = attribute->value) {
        end -= attribute->attr.size();
        std::ranges::copy(attribute->attr, dotted + end);
        if (end > 0) {
            dotted[--end] = '.';  // the dot before the piece
        }
    }
    if (name != nullptr) {
        std::ranges::copy(name->id, dotted);
    }
    return std::string_view(dotted, length);
}

// The rightmost identifier of `expression`, read through subscripts
// (QualifiedReferenceRow::terminal_name).
std::optional<std::string_view> reference_base_name(const ps::Expression& expression) noexcept {
    const ps::Expression* inner = &expression;
    while (const auto* subscript = inner->as<ps::Subscript>()) {
        inner = subscript->value;
    }
    if (const auto* name = inner->as<ps::Name>()) {
        return name->id;
    }
    if (const auto* attribute = inner->as<ps::Attribute>()) {
        return attribute->attr;
    }
    return std::nullopt;
}

// One step down a strict chain from `at`, reading past subscripts: the identifier that holds the
// piece's text, and where the chain goes on (null after the name it starts from); null when the
// chain does not start from a name.
const std::string_view* next_piece(const ps::Expression*& at) noexcept {
    while (const auto* subscript = at->as<ps::Subscript>()) {
        at = subscript->value;
    }
    if (const auto* name = at->as<ps::Name>()) {
        at = nullptr;
        return &name->id;
    }
    if (const auto* attribute = at->as<ps::Attribute>()) {
        at = attribute->value;
        return &attribute->attr;
    }
    return nullptr;
}

// The strict dotted pieces (QualifiedReferenceRow::parts): counted, then written from the back.
// A chain of one piece is the identifier the parse holds, with no list of its own.
std::span<const std::string_view> strict_parts(const ps::Expression& expression,
                                               ReferenceTexts& texts) {
    std::size_t count = 0;
    const std::string_view* last = nullptr;
    for (const ps::Expression* at = &expression; at != nullptr; ++count) {
        last = next_piece(at);
        if (last == nullptr) {
            return {};
        }
    }
    if (count == 1) {
        return {last, 1};
    }
    auto* parts = static_cast<std::string_view*>(
        texts.allocate(count * sizeof(std::string_view), alignof(std::string_view)));
    const std::size_t size = count;
    for (const ps::Expression* at = &expression; at != nullptr;) {
        new (parts + --count) std::string_view(*next_piece(at));
    }
    return {parts, size};
}

}  // namespace

QualifiedReferenceRow qualified_reference(const ps::Expression& expression, ReferenceTexts& texts,
                                          std::string_view source) {
    QualifiedReferenceRow row;
    row.kind = kind_of(expression);
    if (const auto* name = expression.as<ps::Name>()) {
        // The most common reference: every field is the name itself.
        row.dotted_name = name->id;
        row.terminal_name = name->id;
        row.parts = {&name->id, 1};
        return row;
    }
    row.dotted_name = lenient_reference_name(expression, texts, source);
    row.terminal_name = reference_base_name(expression);
    if (const auto* attribute = expression.as<ps::Attribute>()) {
        row.receiver_name = reference_base_name(*attribute->value);
    }
    row.parts = strict_parts(expression, texts);
    return row;
}

}  // namespace tovra::facts::common
