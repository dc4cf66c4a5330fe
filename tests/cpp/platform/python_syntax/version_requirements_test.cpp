// Target versions: each construct is accepted from the first version that accepts it (measured
// with the real interpreters 3.7 to 3.13; the 3.14 rows follow that version's grammar), refused
// by the version before at the position the construct is reported at, and the tree never depends
// on the target.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/python_syntax/parser.hpp"
#include "platform/python_syntax/version_requirements.hpp"

namespace tovra::platform::python_syntax {
namespace {

using VS = VersionedSyntax;

// Checks that the parser ties each newer Python construct to a target version. A row holds a
// source, the one construct in it that the preceding version lacks, and the offset where that is
// reported. The first test parses each row twice, at the construct's first version and one minor
// version earlier; later tests bring their own sources for near misses, unusual targets, readings
// given up, syntax errors and repeats. Version complaints arrive through
// unsupported_syntax_errors(), apart from syntax_errors(), and the helpers turn them into "offset:
// message" strings, so one vector comparison checks position, text, order and number.
struct GatedCase {
    std::string_view source;
    VersionedSyntax syntax;
    std::uint32_t offset;  // where the construct is reported
};

// A row may use older constructs but only one that its preceding version refuses, since exactly
// one report is expected. `{x := 1}` qualifies because the version before already takes a plain
// `:=`. Offsets count from 0 over the unescaped text: in `f(a, b := c)` the name b stands at 5. A
// `with` list is reported at its parenthesis, not at the `as`.
const GatedCase kGatedCases[] = {
    {"(x := 1)\n", VS::assignment_expression, 1},
    {"f(a, b := c)\n", VS::assignment_expression, 5},
    {"def f(a, /): pass\n", VS::positional_only_parameters, 9},
    {"lambda a, /: 0\n", VS::positional_only_parameters, 10},
    {"f\"{x=}\"\n", VS::fstring_self_documenting, 4},
    {"f'{x = !r:>{w}}'\n", VS::fstring_self_documenting, 5},
    {"def f():\n    return 1, *a\n", VS::starred_return_value, 23},
    {"def f():\n    return *a\n", VS::starred_return_value, 20},
    {"def f():\n    yield 1, *a\n", VS::starred_return_value, 22},
    {"x = yield 1, *a\n", VS::starred_return_value, 13},
    {"def f():\n    return (yield), *b\n", VS::starred_return_value, 29},
    {"@a[0].b\ndef f(): pass\n", VS::relaxed_decorator, 0},
    {"@(x)\ndef f(): pass\n", VS::relaxed_decorator, 0},
    {"@a()()\ndef f(): pass\n", VS::relaxed_decorator, 0},
    {"@x := d\ndef f(): pass\n", VS::relaxed_decorator, 0},
    {"@a\n@a(1).b\nclass C: pass\n", VS::relaxed_decorator, 3},
    {"with (a as b, c): pass\n", VS::parenthesized_with_items, 5},
    {"with (a, b as c,): pass\n", VS::parenthesized_with_items, 5},
    {"async def f():\n    async with (a as b): pass\n", VS::parenthesized_with_items, 30},
    {"for x in *a, *b: pass\n", VS::starred_for_iterable, 9},
    {"for x in a, *b: pass\n", VS::starred_for_iterable, 12},
    {"{x := 1}\n", VS::assignment_in_set, 1},
    {"{y, x := 1}\n", VS::assignment_in_set, 4},
    {"{x := 1 for y in z}\n", VS::assignment_in_set, 1},
    {"match x:\n    case 1: pass\n", VS::match_statement, 0},
    {"if a:\n    match (x, y):\n        case _: pass\n", VS::match_statement, 10},
    {"x[y := 1]\n", VS::assignment_in_subscript, 2},
    {"x[1, y := 1]\n", VS::assignment_in_subscript, 5},
    {"try:\n    pass\nexcept* E:\n    pass\n", VS::except_star, 14},
    {"x[*a]\n", VS::starred_subscript, 2},
    {"x[1, *a] = 1\n", VS::starred_subscript, 5},
    {"def f(*args: *Ts): pass\n", VS::starred_annotation, 13},
    {"def f[T](): pass\n", VS::type_parameter_list, 5},
    {"class C[T: int, *Ts, **P]: pass\n", VS::type_parameter_list, 7},
    {"type X = int\n", VS::type_alias_statement, 0},
    {"f'{x['a']}'\n", VS::fstring_quote_reused, 5},
    {"f\"{'\\n'}\"\n", VS::fstring_backslash, 4},
    {"f\"\"\"{x # c\n}\"\"\"\n", VS::fstring_comment, 7},
    {"f'{x\n}'\n", VS::fstring_line_break, 4},
    {"f\"{x:{y:{z}}}\"\n", VS::fstring_nested_too_deeply, 8},
    {"def f[T = int](): pass\n", VS::type_parameter_default, 8},
    {"type A[*Ts = *tuple[int]] = tuple[*Ts]\n", VS::type_parameter_default, 11},
    {"t\"x\"\n", VS::template_string, 0},
    {"x = Rt'{y}'\n", VS::template_string, 4},
    {"try:\n    pass\nexcept A, B:\n    pass\n", VS::unparenthesized_except_types, 21},
    {"try:\n    pass\nexcept* A, B:\n    pass\n", VS::unparenthesized_except_types, 22},
};

// The major number stays as it is, so the minor must be at least 1: 3.8 gives 3.7, while a minor
// of 0 would wrap to 255 in the cast.
PythonVersion before(PythonVersion version) {
    return {version.major, static_cast<std::uint8_t>(version.minor - 1)};
}

std::string describe(const SyntaxError& error) {
    return std::to_string(error.range.start) + ": " + error.message;
}

// Keeps the order in which the result lists its reports, so comparisons with a vector pin that
// order too.
std::vector<std::string> unsupported(const ParseResult& result) {
    std::vector<std::string> out;
    for (const SyntaxError& error : result.unsupported_syntax_errors()) {
        out.push_back(describe(error));
    }
    return out;
}

TEST(TargetVersion, EachConstructFromItsFirstVersionOn) {
    for (const GatedCase& c : kGatedCases) {
        SCOPED_TRACE(c.source);
        const PythonVersion first = first_version(c.syntax);
        const ParsedModule accepted = parse_module(c.source, first);
        EXPECT_TRUE(accepted.syntax_errors().empty());
        EXPECT_TRUE(accepted.ok()) << ::testing::PrintToString(unsupported(accepted));

        const PythonVersion older = before(first);
        const ParsedModule refused = parse_module(c.source, older);
        // A construct too new for the target is no syntax error: the parser still understands it,
        // and only the version list grows.
        EXPECT_TRUE(refused.syntax_errors().empty());
        const std::string expected =
            std::to_string(c.offset) + ": " + unsupported_message(c.syntax, older);
        EXPECT_EQ(unsupported(refused), std::vector<std::string>{expected});
    }
}

TEST(TargetVersion, SyntaxEveryVersionAccepts) {
    // Near misses of the gated forms: `with (a, b)` holds a plain tuple, the starred value in
    // `return (*a, b)` is parenthesised, `{x:=10}` in an f-string is x with the format `=10`, and
    // match, case and type are ordinary names. f-strings as such are not gated, so they pass even
    // at 3.0.
    const std::string_view sources[] = {
        "with (a, b): pass\nwith (a, b,): pass\nwith (a): pass\nwith (a, b) as c: pass\n",
        "@a.b.c(1, *d, **e)\n@f\ndef g(): pass\n",
        "x = *a, b\nprint(*a, *b)\nf(x for x in y)\nfor x in (*a, *b): pass\n",
        "def f():\n    return (*a, b)\n",
        "f\"{x:{y}}\" f'{\"a\" \"b\"}' f'{x!r:>10}' f\"{x:=10}\"\n",
        "x[a:b, c]\nx[(y)]\nlambda *a, **k: 0\nmatch = case = type = 1\ntype(x)\n",
        "try:\n    pass\nexcept (A, B) as e:\n    pass\n",
        "class C(A, metaclass=M): pass\n",
    };
    for (const std::string_view source : sources) {
        SCOPED_TRACE(source);
        const ParsedModule parsed = parse_module(source, {3, 0});
        EXPECT_TRUE(parsed.syntax_errors().empty());
        EXPECT_EQ(unsupported(parsed), std::vector<std::string>{});
    }
}

TEST(TargetVersion, ParenthesizedOnlyMeansTheOlderConstruct) {
    // The parenthesised forms of the 3.9 and 3.10 assignment expressions need only 3.8.
    for (const std::string_view source : {"{(x := 1)}\n", "x[(y := 1)]\n", "[x := 1]\n"}) {
        SCOPED_TRACE(source);
        // Without the inner parentheses the set and subscript forms would need a later version;
        // the list display takes a bare `:=` from 3.8 on.
        EXPECT_TRUE(parse_module(source, {3, 8}).ok());
        EXPECT_FALSE(parse_module(source, {3, 7}).ok());
    }
}

TEST(TargetVersion, AnyPairIsATarget) {
    const std::string_view everything =
        "match x:\n    case 1: pass\ntype X[T = int] = t'{x=}'\n"
        "try:\n    pass\nexcept* A, B:\n    pass\n";
    // The major number is compared first: 4.0 counts as newer than 3.14 although its minor is 0,
    // and 0.255 further down counts as older than 3.8.
    for (const PythonVersion target : {PythonVersion{3, 14}, PythonVersion{3, 200},
                                       PythonVersion{4, 0}, PythonVersion{255, 255}}) {
        EXPECT_TRUE(parse_module(everything, target).ok());
    }
    // Before 3.0 every construct of the table is refused; the message names the target.
    const ParsedModule old = parse_module("(x := 1)\n", {2, 7});
    ASSERT_EQ(old.unsupported_syntax_errors().size(), 1u);
    EXPECT_EQ(old.unsupported_syntax_errors()[0].message,
              "assignment expressions (':=') require Python 3.8 or newer "
              "(the target is Python 2.7)");
    EXPECT_EQ(parse_module("x = 1\n", {0, 0}).unsupported_syntax_errors().size(), 0u);
    EXPECT_EQ(parse_module("(x := 1)\n", {0, 255}).unsupported_syntax_errors().size(), 1u);
}

TEST(TargetVersion, ExpressionMode) {
    // Offsets count from the start of the expression, which needs no line feed at its end: y is at
    // 1 and the t prefix at 9.
    EXPECT_EQ(
        unsupported(parse_expression("[y := 1, t'{x}']", {3, 7})),
        (std::vector<std::string>{"1: " + unsupported_message(VS::assignment_expression, {3, 7}),
                                  "9: " + unsupported_message(VS::template_string, {3, 7})}));
    EXPECT_TRUE(parse_expression("[y := 1, t'{x}']", {3, 14}).ok());
}

// A reading the parser abandons leaves nothing on record: the subject of a `match` tried as a
// statement, the items of a `with` tried as a parenthesised list.
TEST(TargetVersion, AbandonedReadingsRecordNothing) {
    // Without a colon the line is a call to something named match, so no match_statement report at
    // 0 may remain. The `:=` is listed because the second reading meets it again, with x at 7.
    EXPECT_EQ(
        unsupported(parse_module("match (x := 1)\n", {3, 7})),
        std::vector<std::string>{"7: " + unsupported_message(VS::assignment_expression, {3, 7})});
    // The `as z` behind the closing parenthesis makes the group a tuple, so no
    // parenthesized_with_items report may stand beside the inner `:=`.
    EXPECT_EQ(
        unsupported(parse_module("with ((x := 1), y) as z: pass\n", {3, 7})),
        std::vector<std::string>{"7: " + unsupported_message(VS::assignment_expression, {3, 7})});
}

// Constructs before the first syntax error stay on record, even when the error is inside them.
TEST(TargetVersion, RecordedBeforeTheSyntaxError) {
    const ParsedModule parsed = parse_module("def f[T](:\n    pass\n", {3, 11});
    ASSERT_EQ(parsed.syntax_errors().size(), 1u);
    EXPECT_EQ(
        unsupported(parsed),
        std::vector<std::string>{"5: " + unsupported_message(VS::type_parameter_list, {3, 11})});
    EXPECT_EQ(unsupported(parse_module("x = [a := 1, $]\n", {3, 7})).size(), 1u);
    EXPECT_EQ(unsupported(parse_module("@a[0]\ndef f(: pass\n", {3, 8})).size(), 1u);
}

// Each kind of construct is reported once, at its earliest occurrence, however often it occurs.
TEST(TargetVersion, EachKindOnceAtItsEarliest) {
    std::string many;
    for (int i = 0; i < 1000; ++i) {
        many += "(a := f'{x=}')\n";
    }
    // A thousand repeats still give two reports, both from the first line: a at 1 and the `=`
    // after x at 10.
    EXPECT_EQ(unsupported(parse_module(many, {3, 7})),
              (std::vector<std::string>{
                  "1: " + unsupported_message(VS::assignment_expression, {3, 7}),
                  "10: " + unsupported_message(VS::fstring_self_documenting, {3, 7})}));
    // The nested field's `=` is on record first; the outer one, later in the source, is not kept.
    EXPECT_EQ(unsupported(parse_module("f\"{f'{x=}' =}\"\n", {3, 7})),
              (std::vector<std::string>{
                  "7: " + unsupported_message(VS::fstring_self_documenting, {3, 7})}));
}

// Every kind of construct is reported, in the order the parser recognised it.
TEST(TargetVersion, ReportsEveryConstruct) {
    // The first line takes 13 characters with its line feed, which puts match at 13; the second
    // takes 9 more, so the third starts at 22 and its `=` falls at 44.
    const std::string_view source = "type X = int\nmatch x:\n    case 1: print(f'{x=}')\n";
    EXPECT_EQ(unsupported(parse_module(source, {3, 7})),
              (std::vector<std::string>{
                  "0: " + unsupported_message(VS::type_alias_statement, {3, 7}),
                  "13: " + unsupported_message(VS::match_statement, {3, 7}),
                  "44: " + unsupported_message(VS::fstring_self_documenting, {3, 7})}));
}

}  // namespace
}  // namespace tovra::platform::python_syntax
