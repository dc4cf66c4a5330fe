#include "facts/families/rule_call/detail/literal_arguments.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "facts/common/literal_expression.hpp"

namespace tovra::facts::families::rule_call::detail {
namespace {

namespace ps = platform::python_syntax;
using common::is_literal;

struct Literal {
    const char* kind;
    LiteralValue value;
};

LiteralValue number_value(const ps::NumberLiteral& number) {
    switch (number.number_kind) {
        case ps::NumberLiteralKind::integer:
            return IntegerText{number.fits ? std::to_string(number.integer)
                                           : std::string(number.text)};
        case ps::NumberLiteralKind::floating:
            return number.real;
        case ps::NumberLiteralKind::imaginary:
            return ComplexValue{0.0, number.real};
    }
    return std::monostate{};
}

const char* number_kind(const ps::NumberLiteral& number) noexcept {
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

std::string_view text_of(ps::ByteRange range, std::string_view source) noexcept {
    const std::size_t start = std::min<std::size_t>(range.start, source.size());
    const std::size_t end = std::clamp<std::size_t>(range.end, start, source.size());
    return source.substr(start, end - start);
}

// The literal an argument is (the kinds is_literal accepts), or none.
std::optional<Literal> literal_of(const ps::Expression& argument, std::string_view source) {
    switch (argument.kind) {
        case ps::ExpressionKind::StringLiteral:
            return Literal{"string", SourceText{std::string(text_of(argument.range, source))}};
        case ps::ExpressionKind::BytesLiteral:
            return Literal{"bytes",
                           ByteString{std::string(argument.as<ps::BytesLiteral>()->value)}};
        case ps::ExpressionKind::NumberLiteral: {
            const auto& number = *argument.as<ps::NumberLiteral>();
            return Literal{number_kind(number), number_value(number)};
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

std::vector<LiteralArgumentRow> literal_arguments(const ps::Call& call, std::string_view source) {
    std::vector<LiteralArgumentRow> rows;
    const auto arguments = call.arguments.positional;
    // Most calls have no literal argument, and those that have one rarely have more: a list of
    // the right size when there are some, and no allocation when there are none.
    const auto literals = std::ranges::count_if(
        arguments, [](const ps::Expression* argument) { return is_literal(*argument); });
    rows.reserve(static_cast<std::size_t>(literals));
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        if (auto literal = literal_of(*arguments[index], source)) {
            rows.push_back({index, literal->kind, std::move(literal->value)});
        }
    }
    return rows;
}

}  // namespace tovra::facts::families::rule_call::detail
