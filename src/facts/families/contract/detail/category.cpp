/*
 * Reduces a return annotation to a fixed category word and a display text. A string annotation is
 * first parsed, then goes through the same name lookup as a plain expression. That lookup does not
 * parse strings, so a string nested in a string ends as "other".
 */
#include "facts/families/contract/detail/category.hpp"

#include <array>
#include <utility>

#include "facts/families/contract/detail/display.hpp"
#include "facts/parsing/parse_strict.hpp"

namespace tovra::facts::families::contract::detail {
namespace {

namespace ps = platform::python_syntax;

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kCategories{{
    {"NoReturn", "none"},
    {"Never", "none"},
    {"bool", "bool"},
    {"TypeGuard", "type-guard"},
    {"TypeIs", "type-is"},
    {"Iterator", "iterator"},
    {"Generator", "generator"},
    {"AsyncIterator", "async-iterator"},
    {"AsyncGenerator", "async-generator"},
}};

// Like the table's words, these view static literals, so a category stays valid after the syntax
// tree it was derived from is gone.
constexpr std::string_view kOther = "other";
constexpr std::string_view kMissing = "missing";

std::optional<std::string_view> named(const ps::Expression& expression) noexcept {
    if (const auto* name = expression.as<ps::Name>()) {
        return name->id;
    }
    // The qualifier is ignored: `typing.Iterator` and `other.Iterator` both give "Iterator".
    if (const auto* attribute = expression.as<ps::Attribute>()) {
        return attribute->attr;
    }
    return std::nullopt;
}

std::string_view string_category(std::string_view value, std::uint8_t major, std::uint8_t minor) {
    const auto parsed = parsing::parse_expression_strict(value, major, minor);
    if (!parsed) {
        return kOther;
    }
    // The parse result dies on return, which is harmless because the category never points into
    // it.
    return expression_category(*parsed.value().expression());
}

}  // namespace

std::string_view expression_category(const ps::Expression& expression) noexcept {
    if (expression.is<ps::NoneLiteral>()) {
        return "none";
    }
    const auto* subscript = expression.as<ps::Subscript>();
    // `Iterator[int]` is looked up as "Iterator", while in `A[B][C]` the value is itself a
    // subscript, has no name here and gives "other".
    const std::optional<std::string_view> name = named(subscript ? *subscript->value : expression);
    if (!name) {
        return kOther;
    }
    for (const auto& [identifier, category] : kCategories) {
        if (identifier == *name) {
            return category;
        }
    }
    return kOther;
}

AnnotationCategory annotation_category(const ps::Expression* annotation, std::uint8_t major,
                                       std::uint8_t minor) {
    if (annotation == nullptr) {
        return {kMissing, std::string(kMissing)};
    }
    if (const auto* string = annotation->as<ps::StringLiteral>()) {
        return {string_category(string->value, major, minor), std::string(string->value)};
    }
    // The two halves are independent: `Iterator[-1]` has the category "iterator" but no text,
    // since unary operators are not rendered.
    return {expression_category(*annotation), render(*annotation, 0)};
}

}  // namespace tovra::facts::families::contract::detail
