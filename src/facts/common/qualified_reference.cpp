#include "facts/common/qualified_reference.hpp"

#include <algorithm>
#include <cstddef>
#include <new>
#include <optional>
#include <span>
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

// What one walk down a chain of attributes and subscripts finds, from the top.
struct ChainShape {
    // The identifiers met through attributes and subscripts (attribute names, then the name the
    // chain starts from, if it does): the first is the terminal name, the second the receiver's.
    const std::string_view* first = nullptr;
    const std::string_view* second = nullptr;
    std::size_t pieces = 0;
    const ps::Name* root = nullptr;  // the name the chain starts from, if it does
    // The attributes above the first node that is not one (the lenient dotted form), the length
    // of their names, the last of them, and whether they stand in the source a dot apart.
    std::size_t leading = 0;
    std::size_t leading_length = 0;
    std::string_view last_leading;
    bool joined = true;
    bool leading_reaches_root = false;  // nothing but attributes above the root name
};

ChainShape shape_of(const ps::Expression& expression, std::string_view source) noexcept {
    ChainShape shape;
    bool in_leading = true;
    const auto met = [&shape](const std::string_view* piece) {
        if (shape.pieces == 0) {
            shape.first = piece;
        } else if (shape.pieces == 1) {
            shape.second = piece;
        }
        ++shape.pieces;
    };
    const ps::Expression* at = &expression;
    for (;;) {
        if (const auto* attribute = at->as<ps::Attribute>()) {
            met(&attribute->attr);
            if (in_leading) {
                shape.joined = shape.joined &&
                               stands_before(source, attribute->attr, shape.last_leading);
                shape.last_leading = attribute->attr;
                shape.leading_length += attribute->attr.size();
                ++shape.leading;
            }
            at = attribute->value;
        } else if (const auto* subscript = at->as<ps::Subscript>()) {
            in_leading = false;
            at = subscript->value;
        } else {
            break;
        }
    }
    if (const auto* name = at->as<ps::Name>()) {
        met(&name->id);
        shape.root = name;
        shape.leading_reaches_root = in_leading;
    }
    return shape;
}

// The lenient dotted form (QualifiedReferenceRow::dotted_name) of a chain that is not a bare
// name: read where it stands in the source, or written from the end back, like it is walked.
std::optional<std::string_view> lenient_reference_name(const ps::Expression& expression,
                                                       const ChainShape& shape,
                                                       ReferenceTexts& texts,
                                                       std::string_view source) {
    if (shape.leading == 0) {
        return std::nullopt;
    }
    const ps::Name* name = shape.leading_reaches_root ? shape.root : nullptr;
    if (name == nullptr && shape.leading == 1) {
        return expression.as<ps::Attribute>()->attr;
    }
    // A dot between two pieces, the name counting as the first when there is one.
    const std::size_t pieces = shape.leading + (name != nullptr ? 1 : 0);
    const std::size_t length =
        shape.leading_length + pieces - 1 + (name != nullptr ? name->id.size() : 0);
    if (name == nullptr ? shape.joined
                        : shape.joined && stands_before(source, name->id, shape.last_leading)) {
        return std::string_view(name != nullptr ? name->id.data() : shape.last_leading.data(),
                                length);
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

// The strict dotted pieces (QualifiedReferenceRow::parts) of a chain that starts from a name,
// written from the back. A chain of one piece is the identifier the parse holds, with no list of
// its own.
std::span<const std::string_view> strict_parts(const ps::Expression& expression,
                                               const ChainShape& shape, ReferenceTexts& texts) {
    if (shape.root == nullptr) {
        return {};
    }
    if (shape.pieces == 1) {
        return {shape.first, 1};
    }
    auto* parts = static_cast<std::string_view*>(
        texts.allocate(shape.pieces * sizeof(std::string_view), alignof(std::string_view)));
    std::size_t count = shape.pieces;
    for (const ps::Expression* at = &expression;;) {
        if (const auto* attribute = at->as<ps::Attribute>()) {
            new (parts + --count) std::string_view(attribute->attr);
            at = attribute->value;
        } else if (const auto* subscript = at->as<ps::Subscript>()) {
            at = subscript->value;
        } else {
            break;
        }
    }
    new (parts) std::string_view(shape.root->id);
    return {parts, shape.pieces};
}

}  // namespace

void describe_reference(const ps::Expression& expression, ReferenceTexts& texts,
                        std::string_view source, QualifiedReferenceRow& row) {
    row.kind = kind_of(expression);
    if (const auto* name = expression.as<ps::Name>()) {
        // The most common reference: every field is the name itself.
        row.dotted_name = name->id;
        row.terminal_name = name->id;
        row.receiver_name.reset();
        row.parts = {&name->id, 1};
        return;
    }
    if (const auto* attribute = expression.as<ps::Attribute>()) {
        if (const auto* name = attribute->value->as<ps::Name>()) {
            // The next most common: an attribute of a name, `name.attr`, read without a walk.
            const std::string_view attr = attribute->attr;
            const std::size_t length = name->id.size() + 1 + attr.size();
            if (stands_before(source, attr, {}) && stands_before(source, name->id, attr)) {
                row.dotted_name = std::string_view(name->id.data(), length);
            } else {
                char* dotted = static_cast<char*>(texts.allocate(length, 1));
                std::ranges::copy(name->id, dotted);
                dotted[name->id.size()] = '.';
                std::ranges::copy(attr, dotted + name->id.size() + 1);
                row.dotted_name = std::string_view(dotted, length);
            }
            row.terminal_name = attr;
            row.receiver_name = name->id;
            auto* parts = static_cast<std::string_view*>(
                texts.allocate(2 * sizeof(std::string_view), alignof(std::string_view)));
            new (parts) std::string_view(name->id);
            new (parts + 1) std::string_view(attr);
            row.parts = {parts, 2};
            return;
        }
    }
    const ChainShape shape = shape_of(expression, source);
    row.dotted_name = lenient_reference_name(expression, shape, texts, source);
    row.terminal_name.reset();
    if (shape.first != nullptr) {
        row.terminal_name = *shape.first;
    }
    row.receiver_name.reset();
    if (shape.second != nullptr && expression.kind == ps::ExpressionKind::Attribute) {
        row.receiver_name = *shape.second;
    }
    row.parts = strict_parts(expression, shape, texts);
}

QualifiedReferenceRow qualified_reference(const ps::Expression& expression, ReferenceTexts& texts,
                                          std::string_view source) {
    QualifiedReferenceRow row;
    describe_reference(expression, texts, source, row);
    return row;
}

}  // namespace tovra::facts::common
