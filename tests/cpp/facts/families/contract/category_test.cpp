/*
 * Checks how a return annotation is sorted into a category and written back as text. Each table
 * entry is parsed as a lone Python expression, classified for a target Python 3 minor version, and
 * compared on both results. Category and text are decided separately: `Iterator[-1]` is still an
 * iterator although it has no text, and a string annotation keeps its value as text even when that
 * value cannot be read as an expression.
 */
#include "facts/families/contract/detail/category.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/python_syntax/parser.hpp"

namespace tovra::facts::families::contract::detail {
namespace {

namespace python_syntax = platform::python_syntax;

AnnotationCategory categorised(std::string_view annotation, std::uint8_t minor = 13) {
    const auto parsed = python_syntax::parse_expression(annotation);
    EXPECT_TRUE(parsed.ok()) << annotation;
    // EXPECT_TRUE does not stop the test, so a refused source must return here before its
    // expression is used. The marker category matches no expected one, which makes the table entry
    // fail as well.
    if (!parsed.ok()) {
        return {"<refused>", std::nullopt};
    }
    return annotation_category(parsed.expression(), 3, minor);
}

struct Case {
    std::string_view annotation;
    std::string_view category;
    // Empty when the annotation has no text form, which differs from the empty string expected for
    // `''`.
    std::optional<std::string_view> text;
};

void expect_categories(std::initializer_list<Case> cases, std::uint8_t minor = 13) {
    for (const Case& c : cases) {
        const AnnotationCategory found = categorised(c.annotation, minor);
        EXPECT_EQ(found.category, c.category) << c.annotation;
        // The expected view is copied into an owning string so that both sides have the same
        // optional type and an absent text compares equal only to an absent text.
        EXPECT_EQ(found.text, c.text ? std::optional<std::string>(*c.text) : std::nullopt)
            << c.annotation;
    }
}

TEST(AnnotationCategory, NoAnnotationIsMissing) {
    // A null expression stands for a function without an annotation.
    EXPECT_EQ(annotation_category(nullptr, 3, 13),
              (AnnotationCategory{"missing", std::string("missing")}));
}

// Only one subscript is looked through: `Iterator[int]` is an iterator, `Iterator[a][b]` is other.
// What the name hangs on does not matter, so `f().Generator[...]` counts, while case does:
// `iterator` is other.
TEST(AnnotationCategory, ByTheNameOrLastAttributeOneSubscriptDeep) {
    expect_categories({
        {"None", "none", "None"},
        {"NoReturn", "none", "NoReturn"},
        {"typing.Never", "none", "typing.Never"},
        {"bool", "bool", "bool"},
        {"TypeGuard[int]", "type-guard", "TypeGuard[int]"},
        {"te.TypeIs[int]", "type-is", "te.TypeIs[int]"},
        {"Iterator[int]", "iterator", "Iterator[int]"},
        {"collections.abc.Iterator", "iterator", "collections.abc.Iterator"},
        {"f().Generator[int, None, None]", "generator", "f().Generator[int, None, None]"},
        {"AsyncIterator[int]", "async-iterator", "AsyncIterator[int]"},
        {"typing.AsyncGenerator[int, None]", "async-generator", "typing.AsyncGenerator[int, None]"},
        {"Iterator[a][b]", "other", "Iterator[a][b]"},
        {"Optional[bool]", "other", "Optional[bool]"},
        {"bool | None", "other", "bool | None"},
        {"list[int]", "other", "list[int]"},
        {"iterator", "other", "iterator"},
        {"None[int]", "other", std::nullopt},
        {"Literal[-1]", "other", std::nullopt},
        {"Iterator[-1]", "iterator", std::nullopt},
        {"b'bool'", "other", std::nullopt},
        {"f'bool'", "other", std::nullopt},
    });
}

// A string is unwrapped once, so a string holding a quoted `"bool"` stays other. The NUL case
// gives its length of 5 explicitly, since a plain literal would end the view at the NUL.
TEST(AnnotationCategory, StringsKeepTheirValueAndReadAsExpressions) {
    expect_categories({
        {"'Iterator[int]'", "iterator", "Iterator[int]"},
        {"'None'", "none", "None"},
        {"'bool' ''", "bool", "bool"},
        {"'Iterator['", "other", "Iterator["},
        {"'Literal[\"\xc3\xa9\"]'", "other", "Literal[\"\xc3\xa9\"]"},
        {"'\"bool\"'", "other", "\"bool\""},
        {"'bool  # why'", "bool", "bool  # why"},
        {"'\\nbool\\n'", "bool", "\nbool\n"},
        {"'bool\\x00'", "other", std::string_view("bool\0", 5)},
        {"''", "other", ""},
        // Python refuses an expression that starts with a blank ("unexpected indent").
        {"' bool'", "other", " bool"},
        {"'\\tbool'", "other", "\tbool"},
        // A lone surrogate is a valid value but no valid source text.
        {"'\\ud800'", "other", "\xed\xa0\x80"},
        {"'bool\\udfff'", "other", "bool\xed\xbf\xbf"},
    });
}

TEST(AnnotationCategory, StringsReadForTheTargetVersion) {
    // A starred subscript is valid syntax from Python 3.11 on, so under 3.10 the string fails to
    // parse and falls to other with its text kept.
    expect_categories({{"'Iterator[*Ts]'", "other", "Iterator[*Ts]"}}, 10);
    expect_categories({{"'Iterator[*Ts]'", "iterator", "Iterator[*Ts]"}}, 11);
}

}  // namespace
}  // namespace tovra::facts::families::contract::detail
