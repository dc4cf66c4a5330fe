/*
 * Builds the list of a call's literal positional arguments in memory taken from a ReferenceTexts.
 * literal_arguments_of allocates the rows and asks literal_of about each argument, which returns a
 * kind label with the matching value. Values may be views of the source, of the syntax nodes or of
 * texts, so the rows must not outlive these.
 */
#include "facts/families/rule_call/detail/literal_arguments.hpp"

#include <algorithm>
#include <charconv>
#include <new>
#include <optional>


namespace tovra::facts::families::rule_call::detail {
namespace {

namespace ps = platform::python_syntax;

// `None` and `...` both carry std::monostate, so only kind tells them apart.
struct Literal {
    std::string_view kind;
    LiteralValue value;
};

// Digits of an integer below 2**64, kept in `texts`; the literal as written from there on.
std::string_view integer_text(const ps::NumberLiteral& number, common::ReferenceTexts& texts) {
    if (!number.fits) {
        return number.text;
    }
    // The largest value below 2**64 has 20 digits, so the buffer suffices and the error code of
    // to_chars needs no test.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, number.integer);
    // The digits sit in a local buffer, so the returned view has to be of a copy.
    return texts.copy_text(
        std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
}

LiteralValue number_value(const ps::NumberLiteral& number, common::ReferenceTexts& texts) {
    switch (number.number_kind) {
        case ps::NumberLiteralKind::integer:
            return IntegerText{integer_text(number, texts)};
        case ps::NumberLiteralKind::floating:
            return number.real;
        case ps::NumberLiteralKind::imaginary:
            // The parser's real field holds the size of the imaginary part: `3j` becomes 0.0 and
            // 3.0.
            return ComplexValue{0.0, number.real};
    }
    return std::monostate{};
}

std::string_view number_kind(const ps::NumberLiteral& number) noexcept {
    switch (number.number_kind) {
        case ps::NumberLiteralKind::integer:
            return "integer";
        case ps::NumberLiteralKind::floating:
            return "float";
        case ps::NumberLiteralKind::imaginary:
            return "complex";
    }
    return "integer";
}

// Both ends are clamped because substr throws on a start past the end, which would terminate a
// noexcept function. Range 5 to 12 over 8 bytes gives bytes 5 to 7; an end before the start gives
// empty text.
std::string_view text_of(ps::ByteRange range, std::string_view source) noexcept {
    const std::size_t start = std::min<std::size_t>(range.start, source.size());
    const std::size_t end = std::clamp<std::size_t>(range.end, start, source.size());
    return source.substr(start, end - start);
}

// The literal an argument is (the kinds is_literal accepts), or none.
std::optional<Literal> literal_of(const ps::Expression& argument, std::string_view source,
                                  common::ReferenceTexts& texts) {
    switch (argument.kind) {
        case ps::ExpressionKind::StringLiteral:
            return Literal{"string", SourceText{text_of(argument.range, source)}};
        case ps::ExpressionKind::BytesLiteral:
            return Literal{"bytes", ByteString{argument.as<ps::BytesLiteral>()->value}};
        case ps::ExpressionKind::NumberLiteral: {
            const auto& number = *argument.as<ps::NumberLiteral>();
            return Literal{number_kind(number), number_value(number, texts)};
        }
        case ps::ExpressionKind::BooleanLiteral:
            return Literal{"boolean", argument.as<ps::BooleanLiteral>()->value};
        case ps::ExpressionKind::NoneLiteral:
            return Literal{"none", std::monostate{}};
        case ps::ExpressionKind::EllipsisLiteral:
            return Literal{"ellipsis", std::monostate{}};
        default:
            return std::nullopt;
    }
}

}  // namespace

// The count passed in sizes the allocation, so it should come from the same is_literal test that
// literal_arguments makes.
LiteralArguments literal_arguments_of(const ps::Call& call, std::size_t literals,
                                      std::string_view source, common::ReferenceTexts& texts) {
    const auto arguments = call.arguments.positional;
    auto* rows = static_cast<LiteralArgumentRow*>(
        texts.allocate(literals * sizeof(LiteralArgumentRow), alignof(LiteralArgumentRow)));
    std::size_t count = 0;
    // The bound on count keeps writes inside the allocation and ends the scan after the last
    // literal: `f(x, 1, y)` stops before `y`.
    for (std::size_t index = 0; index < arguments.size() && count < literals; ++index) {
        if (auto literal = literal_of(*arguments[index], source, texts)) {
            // The memory is raw, so each row is constructed in place. In `f(x, 1)` row 0 gets
            // index 1, the argument's own position.
            new (rows + count++) LiteralArgumentRow{index, literal->kind, literal->value};
        }
    }
    return LiteralArguments(rows, count);
}

}  // namespace tovra::facts::families::rule_call::detail
