/*
 * Checks the writer that turns a parsed expression back into source text, or into nothing when
 * some part of it has no written form. The result is a normal form rather than a copy: quotes,
 * number spellings, parentheses and argument order may change. Sources are parsed first and
 * rendered with a minimum precedence of 0, so the outermost expression gets no parentheses of its
 * own. A single part that cannot be written back makes the whole result empty.
 */
#include "facts/families/contract/detail/display.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/python_syntax/parser.hpp"

namespace tovra::facts::families::contract::detail {
namespace {

namespace python_syntax = platform::python_syntax;

std::optional<std::string> rendered(std::string_view expression) {
    const auto parsed = python_syntax::parse_expression(expression);
    // The message is cut short because the chain tests pass sources of tens of thousands of
    // characters.
    EXPECT_TRUE(parsed.ok()) << expression.substr(0, 200);
    if (!parsed.ok()) {
        return "<refused>";
    }
    // The text is an owning string, so it outlives the parse that ends with this function.
    return render(*parsed.expression(), 0);
}

struct RenderCase {
    std::string_view expression;
    std::optional<std::string_view> text;  // none: not written back
};

// An expected text that is absent must be matched by an absent result, not by an empty string.
void expect_rendered(std::initializer_list<RenderCase> cases) {
    for (const RenderCase& c : cases) {
        const std::optional<std::string> text = rendered(c.expression);
        EXPECT_EQ(text, c.text ? std::optional<std::string>(*c.text) : std::nullopt)
            << c.expression;
    }
}

// A tuple directly inside a subscript loses its parentheses, except the empty one: `x[(a, b)]`
// becomes `x[a, b]`, but `tuple[()]` stays. A tuple of one keeps its comma, and `x[*Ts]` parses as
// such a tuple, hence `x[*Ts,]`. In calls the positional and starred arguments are written before
// the keywords, so `f(k=1, *b)` becomes `f(*b, k=1)`.
TEST(Render, NamesAttributesSubscriptsAndCalls) {
    expect_rendered({
        {"int", "int"},
        {"typing.AsyncGenerator[int, None]", "typing.AsyncGenerator[int, None]"},
        {"Callable[[int], str]", "Callable[[int], str]"},
        {"tuple[int, ...]", "tuple[int, ...]"},
        {"tuple[()]", "tuple[()]"},
        {"x[a,]", "x[a,]"},
        {"x[(a, b)]", "x[a, b]"},
        {"x[*Ts]", "x[*Ts,]"},
        {"x[int, *Ts]", "x[int, *Ts]"},
        {"x[(a, b), c]", "x[(a, b), c]"},
        {"f(a, *b, k=1, **m)", "f(a, *b, k=1, **m)"},
        {"f(k=1, *b)", "f(*b, k=1)"},
        {"f(**m)", "f(**m)"},
        {"f()()", "f()()"},
        {"a.b().c[d].e", "a.b().c[d].e"},
        {"(a, b)", "(a, b)"},
        {"(a,)", "(a,)"},
        {"()", "()"},
        {"[]", "[]"},
        {"[int, (str,)]", "[int, (str,)]"},
        {"x[[]]", "x[[]]"},
        {"True", "True"},
        {"False", "False"},
        {"None", "None"},
        {"...", "..."},
    });
}

// Any other base is refused instead of being put in parentheses, even one that can be written on
// its own: `a | b` has a text, `(a | b).c` has none.
TEST(Render, AttributesSubscriptsAndCallsOnlyOverNamesAndThoseThree) {
    expect_rendered({
        {"(a | b).c", std::nullopt},
        {"(1).real", std::nullopt},
        {"'a'.join", std::nullopt},
        {"(a, b)[0]", std::nullopt},
        {"[a][0]", std::nullopt},
        {"(a or b)()", std::nullopt},
        {"f(x)[0](y).z", "f(x)[0](y).z"},
    });
}

// A right operand of equal precedence gets parentheses and a left one does not, and this holds for
// `**` too. Python groups `2 ** 3 ** 4` from the right, so it is written as `2 ** (3 ** 4)`, while
// `(2 ** 3) ** 4` loses its parentheses.
TEST(Render, OperatorsByPrecedenceAllLeftAssociative) {
    expect_rendered({
        {"int | None", "int | None"},       {"a | b | c", "a | b | c"},
        {"a | (b | c)", "a | (b | c)"},     {"(a + b) * c", "(a + b) * c"},
        {"a + b * c", "a + b * c"},         {"a * (b + c)", "a * (b + c)"},
        {"a - (b - c)", "a - (b - c)"},     {"a - b - c", "a - b - c"},
        {"2 ** 3 ** 4", "2 ** (3 ** 4)"},   {"(2 ** 3) ** 4", "2 ** 3 ** 4"},
        {"a ^ b & c", "a ^ b & c"},         {"(a ^ b) & c", "(a ^ b) & c"},
        {"a << b >> c", "a << b >> c"},     {"a @ b // c % d / e", "a @ b // c % d / e"},
        {"(a | b)[c]", std::nullopt},       {"f(a | b)", "f(a | b)"},
        {"[(a | b) & c]", "[(a | b) & c]"}, {"(a, b) | c", "(a, b) | c"},
        {"x[*a | b]", "x[*a | b,]"},
    });
}

// Single quotes are the default; double quotes are used when the value holds a single quote and no
// double one, and with both present the single quote is escaped. Adjacent literals are joined
// first, so `'a' "b"` gives `'ab'`. The ASCII rule looks at the value, not the spelling: `'\xe9'`
// is refused although its source is plain ASCII.
TEST(Render, StringsQuotedAndEscapedAsciiOnly) {
    expect_rendered({
        {R"(Literal["a", 'b'])", "Literal['a', 'b']"},
        {R"("it's")", R"("it's")"},
        {R"('a"b')", R"('a"b')"},
        {R"("a\"'b")", R"('a"\'b')"},
        {R"('\t\n\r\\')", R"('\t\n\r\\')"},
        {R"('\x00\x1f\x7f\x0b ~')", R"('\x00\x1f\x7f\x0b ~')"},
        {R"('a' "b")", "'ab'"},
        {R"(u'x')", "'x'"},
        {R"('')", "''"},
        {"'\xc3\xa9'", std::nullopt},
        {R"('\xe9')", std::nullopt},
        {R"('\ud800')", std::nullopt},
        {R"(b'x')", std::nullopt},
        {R"(f'x')", std::nullopt},
        {R"('a' f'b')", std::nullopt},
    });
}

// `0x10` is written as 16, but a hexadecimal number of 2 to the 64th keeps its own spelling.
// Floats are written from 1e-4 up to, but not including, 1e16; beyond those limits there is no
// text. A whole float gains `.0`, an imaginary number does not: `1e3` gives `1000.0` and `1e3j`
// gives `1000j`.
TEST(Render, NumbersInDecimalAndShortestPositionalForm) {
    expect_rendered({
        {"0", "0"},
        {"1_000", "1000"},
        {"0x10", "16"},
        {"18446744073709551615", "18446744073709551615"},
        {"18446744073709551616", "18446744073709551616"},
        {"0x1_0000_0000_0000_0000", "0x1_0000_0000_0000_0000"},
        {"0.0", "0.0"},
        {"0.5", "0.5"},
        {"0.1", "0.1"},
        {"1e3", "1000.0"},
        {"1e-4", "0.0001"},
        {"9.999999999999999e-05", std::nullopt},
        {"1e-5", std::nullopt},
        {"1e15", "1000000000000000.0"},
        {"9999999999999998.0", "9999999999999998.0"},
        {"1e16", std::nullopt},
        {"1e400", std::nullopt},
        {"123.456e2", "12345.6"},
        {"2j", "2j"},
        {"1.5j", "1.5j"},
        {"0j", "0j"},
        {"1e3j", "1000j"},
        {"1e-4j", "0.0001j"},
        {"1e-5j", std::nullopt},
        {"1e16j", std::nullopt},
        {"Literal[1e3]", "Literal[1000.0]"},
        {"Literal[1e-5]", std::nullopt},
    });
}

// Refusal spreads outwards from any depth: the slice in `x[a, 1:2]` and the f-string in
// `x[f'{y}']` each leave the whole subscript without text.
TEST(Render, EverythingElseIsNotWrittenBack) {
    expect_rendered({
        {"Literal[-1]", std::nullopt},
        {"+a", std::nullopt},
        {"a and b", std::nullopt},
        {"a < b", std::nullopt},
        {"lambda: 1", std::nullopt},
        {"a if b else c", std::nullopt},
        {"{}", std::nullopt},
        {"{a: b}", std::nullopt},
        {"{a}", std::nullopt},
        {"[x for x in y]", std::nullopt},
        {"(x for x in y)", std::nullopt},
        {"f(x for x in y)", std::nullopt},
        {"await x", std::nullopt},
        {"(x := 1)", std::nullopt},
        {"x[1:2]", std::nullopt},
        {"x[a, 1:2]", std::nullopt},
        {"t'x'", std::nullopt},
        {"x[f'{y}']", std::nullopt},
    });
}

TEST(Render, ElementsViewAndMinimumPrecedence) {
    const auto parsed = python_syntax::parse_expression("(a | b, c, -d)");
    ASSERT_TRUE(parsed.ok());
    // The elements belong to the parse, so `parsed` has to stay alive while they are rendered.
    const auto elements = parsed.expression()->as<python_syntax::Tuple>()->elements;
    // A lone element is written with its trailing comma, as in a tuple of one.
    EXPECT_EQ(elements_view(elements.first(1)), "a | b,");
    EXPECT_EQ(elements_view(elements.first(2)), "a | b, c");
    // The third element, `-d`, has no written form, so the list as a whole has none either.
    EXPECT_EQ(elements_view(elements), std::nullopt);
    // `|` has precedence 1: a minimum of 1 leaves it bare, and a minimum of 2 puts it in
    // parentheses.
    EXPECT_EQ(render(*elements[0], 1), "a | b");
    EXPECT_EQ(render(*elements[0], 2), "(a | b)");
}

// Chains of thousands of links are written without recursion along the chain.
TEST(Render, LongChains) {
    constexpr int kLinks = 10000;
    std::string operators = "a";
    std::string attributes = "a";
    std::string calls = "f";
    for (int i = 0; i < kLinks; ++i) {
        operators += " | a";
        attributes += ".b";
        calls += "()";
    }
    for (const std::string& chain : {operators, attributes, calls}) {
        // Comparing inside EXPECT_TRUE keeps a failure from printing both chains; the operator
        // chain alone has 40001 characters.
        EXPECT_TRUE(rendered(chain) == chain) << chain.substr(0, 20);
    }
}

}  // namespace
}  // namespace tovra::facts::families::contract::detail
