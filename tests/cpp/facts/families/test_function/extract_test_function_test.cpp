/*
 * Checks what extract_test_functions reports for each test function of a Python source: its
 * position and parameters, whether the body reads an expected_ attribute of test_case, where it
 * branches, and what its parametrize decorators say. Most tests build a source around one function
 * and read its single row through only_row, which goes through rows_of so that the parse behind
 * the row's views stays alive. Parametrize decorators are seen in two ways: parametrize describes
 * one decorator in detail, while dimensions lists several with their split parameter names and the
 * positions of their RuleCase calls.
 */
#include "facts/families/test_function/extract_test_function.hpp"

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facts/families/parsed_source.hpp"
#include "facts/families/test_function/dimensions.hpp"
#include "facts/program/program_handle.hpp"

namespace tovra::facts::families::test_function {
namespace {

using Names = std::vector<std::string>;
using Positions = std::vector<LinePosition>;

// The rows the program finds through its table of definitions. Their names are views into the
// parse: the program is kept to the end of the tests.
TestFunctionRows rows_of(std::string_view source) {
    // The deque keeps each parse at its address as others are added, which the views in earlier
    // rows rely on.
    static std::deque<ParsedSource> kept;
    return extract_test_functions(kept.emplace_back(source).program);
}

Names names_of(const TestFunctionRows& rows) {
    Names names;
    for (const TestFunctionRow& row : rows) {
        names.emplace_back(row.name);
    }
    return names;
}

// The one test function of a source.
TestFunctionRow only_row(std::string_view source) {
    // The returned row is a copy, but its views still lead to the kept parse. With no row the
    // failure is recorded and an empty row returned, so front() is not called on an empty list.
    const TestFunctionRows rows = rows_of(source);
    EXPECT_EQ(rows.size(), 1u) << source;
    return rows.empty() ? TestFunctionRow{} : rows.front();
}

// The name must begin with test_, underscore included: test and testing are passed over, while
// test_ alone qualifies. Functions inside classes, other functions and if blocks are found as
// well, after shallower ones of the same group.
TEST(ExtractTestFunctions, WhichFunctionsAndInWhatOrder) {
    struct Case {
        std::string source;
        Names names;
    };
    const std::vector<Case> cases = {
        {"class TestX:\n    def test_a(self): ...\ndef outer():\n    def test_b(): ...\n",
         {"test_a", "test_b"}},
        {"def test(): ...\ndef testing(): ...\ndef test_(): ...\n", {"test_"}},
        {"if x:\n    def test_c(): ...\n", {"test_c"}},
        // Plain functions first, then async ones; breadth first within each group.
        {"async def test_z(): ...\ndef test_a(): ...\n", {"test_a", "test_z"}},
        {"class TestX:\n    def test_c(self): ...\ndef test_m(): ...\n", {"test_m", "test_c"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names_of(rows_of(c.source)), c.names) << c.source;
    }
}

TEST(ExtractTestFunctions, DefinitionParametersAndAnnotation) {
    const TestFunctionRow row =
        only_row("@mark\ndef test_x(a, /, b, test_case: MyCase, *c, d, **e):\n    pass\n");
    EXPECT_EQ((LinePosition{row.line, row.column}), (LinePosition{2, 0}));
    EXPECT_EQ(row.argument_names, (std::vector<std::string_view>{"b", "test_case"}));
    EXPECT_EQ(row.test_case_annotation, "MyCase");
    EXPECT_FALSE(row.parametrize);
    EXPECT_TRUE(row.dimensions.empty());
    // The annotation is reported only if it is a bare name on an ordinary parameter. Quoted,
    // dotted and subscripted annotations give nothing, nor does a test_case that is keyword-only
    // or positional-only.
    for (const std::string_view parameters :
         {"test_case: 'MyCase'", "test_case: cases.MyCase", "*, test_case: MyCase", "test_case",
          "test_case: list[MyCase]", "test_case: MyCase, /"}) {
        const std::string source = "def test_x(" + std::string(parameters) + "): ...";
        EXPECT_EQ(only_row(source).test_case_annotation, std::nullopt) << source;
    }
}

TEST(ExtractTestFunctions, ReadsExpectedAttributeOfTestCase) {
    struct Case {
        std::string body;
        bool reads;
    };
    // The chain has to start at the bare name test_case, and some attribute in it must begin with
    // expected_. It need not be the last one, as `test_case.expected_x.value` shows, and nested
    // functions and lambdas are searched too. A call in between, as in `test_case().expected_x`,
    // breaks the chain.
    const std::vector<Case> cases = {
        {"test_case.expected_output", true},
        {"test_case.data.expected_rows", true},
        {"print(test_case.expected_x.value)", true},
        {"def inner():\n        return lambda: test_case.expected_x", true},
        {"test_case.expected", false},
        {"test_case.expected_", true},
        {"case.expected_x", false},
        {"self.test_case.expected_x", false},
        {"test_case().expected_x", false},
        {"test_case", false},
    };
    for (const Case& c : cases) {
        // Only the first line of the body is indented here, so a case with a second line brings
        // its own indentation.
        const std::string source = "def test_x(test_case):\n    " + c.body + "\n";
        EXPECT_EQ(only_row(source).reads_expected_attribute, c.reads) << c.body;
    }
    // Decorators, defaults and annotations are not part of the body.
    EXPECT_FALSE(only_row("@d(test_case.expected_x)\ndef test_x(a=test_case.expected_x) -> "
                          "test_case.expected_y: ...")
                     .reads_expected_attribute);
}

TEST(ExtractTestFunctions, ParametrizeDescribesTheFirstQualifyingDecorator) {
    const TestFunctionRow pairs =
        only_row("@pytest.mark.parametrize(\"a, b\", [(1, 2), (3, 4)])\ndef test_x(a, b): ...");
    ASSERT_TRUE(pairs.parametrize);
    const ParametrizeRow& row = *pairs.parametrize;
    // The text is kept as written; splitting it into a and b is left to the dimensions.
    EXPECT_EQ(row.argnames, "a, b");
    EXPECT_EQ(row.argument_count, 2u);
    EXPECT_TRUE(row.values_is_literal);
    EXPECT_FALSE(row.values_is_empty || row.values_is_comprehension || row.has_ids);
    // One entry for each element of the list, at the element's start: the bracket is at column 33,
    // so `(1, 2)` is at 34.
    EXPECT_EQ(row.cases, (std::vector<ParametrizeCaseRow>{{1, 34, std::nullopt, false},
                                                          {1, 42, std::nullopt, false}}));

    // An empty optional means that no decorator of the function qualifies.
    struct Case {
        std::string decorators;
        std::optional<ParametrizeRow> parametrize;
    };
    // Names the positional fields in one place, since a row of bare booleans is easy to mix up.
    // describe is true when ids is a lambda whose ordinary parameter is called case and whose
    // result is case.description: naming it c, or making it positional-only, gives false, while an
    // extra keyword-only parameter does no harm.
    const auto values = [](std::uint32_t count, std::optional<std::string> names, bool ids,
                           bool describe, bool comprehension, bool literal, bool empty,
                           std::vector<ParametrizeCaseRow> cases) {
        return ParametrizeRow{count, names, ids, describe, comprehension, literal, empty, cases};
    };
    // The count covers positional arguments only, so the form with argnames= and argvalues= gives
    // 0 and no names, and ids= does not raise it. A comprehension yields a single case at its own
    // start, while a dict with entries yields none and is not a literal. Among the elements,
    // `Make(1)` keeps its callee's name; the dotted `pytest.param(2)` and `cases.Make(3)` do not.
    const std::vector<Case> cases = {
        {"@pytest.mark.parametrize('x', [])", values(2, "x", false, false, false, true, true, {})},
        {"@pytest.mark.parametrize('x', [c for c in CASES])",
         values(2, "x", false, false, true, false, false, {{1, 31, std::nullopt, false}})},
        {"@pytest.mark.parametrize('x', {k: v for k in ks})",
         values(2, "x", false, false, true, false, false, {{1, 31, std::nullopt, false}})},
        {"@pytest.mark.parametrize('x', (Make(1), pytest.param(2), cases.Make(3), {}))",
         values(2, "x", false, false, false, true, false,
                {{1, 31, "Make", false},
                 {1, 40, std::nullopt, false},
                 {1, 57, std::nullopt, false},
                 {1, 72, std::nullopt, true}})},
        {"@pytest.mark.parametrize(['a', 'b'], rows)",
         values(2, std::nullopt, false, false, false, false, false, {})},
        {"@pytest.mark.parametrize('x' 'y', {1: 2})",
         values(2, "xy", false, false, false, false, false, {})},
        {"@pytest.mark.parametrize('x')", values(1, "x", false, false, false, false, false, {})},
        {"@pytest.mark.parametrize(argnames='x', argvalues=[1])",
         values(0, std::nullopt, false, false, false, false, false, {})},
        {"@pytest.mark.parametrize('x', [], ids=lambda case: case.description)",
         values(2, "x", true, true, false, true, true, {})},
        {"@pytest.mark.parametrize('x', [], ids=lambda case, *, k=1: case.description)",
         values(2, "x", true, true, false, true, true, {})},
        {"@pytest.mark.parametrize('x', [], ids=lambda case, /: case.description)",
         values(2, "x", true, false, false, true, true, {})},
        {"@pytest.mark.parametrize('x', [], ids=lambda c: c.description)",
         values(2, "x", true, false, false, true, true, {})},
        {"@pytest.mark.parametrize('x', [], ids=['a', 'b'])",
         values(2, "x", true, false, false, true, true, {})},
        // The top decorator is described; ones not written as `pytest.mark.parametrize(...)`
        // do not qualify, while a call of such a call does.
        {"@pytest.mark.parametrize('top', [])\n@pytest.mark.parametrize('low', [])",
         values(2, "top", false, false, false, true, true, {})},
        {"@pytest.mark.parametrize\n@mark.parametrize('a', [])\n@parametrize('b', [])",
         std::nullopt},
        {"@pytest.mark.parametrize('a')('b', [])",
         values(2, "b", false, false, false, true, true, {})},
    };
    for (const Case& c : cases) {
        const std::string source = c.decorators + "\ndef test_x(x): ...";
        EXPECT_EQ(only_row(source).parametrize, c.parametrize) << c.decorators;
    }
}

// Python allows a lone surrogate in a string, but strict UTF-8 has no form for it. U+D800 is
// therefore expected in the plain three-byte pattern, ED A0 80, and splitting at the comma must
// leave those bytes whole.
TEST(ExtractTestFunctions, ArgnamesKeepLoneSurrogates) {
    const TestFunctionRow row =
        only_row("@pytest.mark.parametrize('\\ud800, b', [])\ndef test_x(b): ...");
    EXPECT_EQ(row.parametrize->argnames, "\xed\xa0\x80, b");
    EXPECT_EQ(row.dimensions.at(0).parameter_names, (Names{"\xed\xa0\x80", "b"}));
}

TEST(ExtractTestFunctions, ConditionalPositionsOfTheBodyOnly) {
    const TestFunctionRow row = only_row(
        "@d(1 if a else 2)\ndef test_x(p=1 if b else 2):\n    if c:\n        pass\n"
        "    x = [y for y in z if y]\n    def inner():\n        return 1 if d else 2\n");
    EXPECT_EQ(row.conditional_positions, (Positions{{3, 4}, {5, 8}, {7, 15}}));
}

TEST(ExtractTestFunctions, ConditionalsWrittenTightOrAmongLookalikeWords) {
    struct Case {
        std::string source;
        Positions positions;
    };
    // The letters "if" inside diff and modify, or in a comment, must not count, while `1if x` and
    // `if(x)else` must count without spaces around the keyword. A match statement is a conditional
    // too, reported at its start.
    const std::vector<Case> cases = {
        {"def test_diff(modify):\n    return diff(modify)", {}},
        {"def test_x(): return 1 if(x)else 2", {{1, 21}}},
        {"def test_x(): return 1if x else 2", {{1, 21}}},
        {"def test_x():\n    match(x):\n        case 1: pass", {{2, 4}}},
        {"def test_x(): return [y for y in z if\\\n y]", {{1, 21}}},
        {"def test_x(): return 1 if x else 2  # diff", {{1, 21}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(only_row(c.source).conditional_positions, c.positions) << c.source;
    }
}

// Takes the fields in the order position, parameter names, start of the values argument if there
// is one, positions of the RuleCase calls, and whether the values remain unverified.
DimensionRow dimension(std::uint32_t line, std::uint32_t column, Names names,
                       std::optional<LinePosition> values, Positions cases, bool unverified) {
    return DimensionRow{line, column, std::move(names), values, std::move(cases), unverified};
}

TEST(ExtractTestFunctions, DimensionsFollowTopLevelDisplaysOfRuleCases) {
    struct Case {
        std::string source;  // the last line is the test function
        std::vector<DimensionRow> dimensions;
    };
    const std::string header = "import pytest\nfrom tovra import RuleCase\n";
    const std::vector<Case> cases = {
        {"@pytest.mark.parametrize('a, b', [(1, 2), (3, 4)])",
         {dimension(3, 1, {"a", "b"}, LinePosition{3, 33}, {}, true)}},
        {"@pytest.mark.parametrize('test_case', [RuleCase(1), RuleCase(2)])",
         {dimension(3, 1, {"test_case"}, LinePosition{3, 38}, {{3, 39}, {3, 52}}, false)}},
        {"@pytest.mark.parametrize('test_case', [RuleCase(1), make()])",
         {dimension(3, 1, {"test_case"}, LinePosition{3, 38}, {}, true)}},
        {"CASES = [RuleCase(1)]\n@pytest.mark.parametrize('test_case', CASES)",
         {dimension(4, 1, {"test_case"}, LinePosition{4, 38}, {{3, 9}}, false)}},
        {"CASES = RuleCase(1), RuleCase(2)\n@pytest.mark.parametrize('test_case', CASES)",
         {dimension(4, 1, {"test_case"}, LinePosition{4, 38}, {{3, 8}, {3, 21}}, false)}},
        // Assigned twice, assigned on the decorator's line or below it, or imported.
        {"CASES = [RuleCase(1)]\nCASES = [RuleCase(2)]\n@pytest.mark.parametrize('x', CASES)",
         {dimension(5, 1, {"x"}, LinePosition{5, 30}, {}, true)}},
        {"CASES = []; import pytest\n@pytest.mark.parametrize('x', CASES)",
         {dimension(4, 1, {"x"}, LinePosition{4, 30}, {}, false)}},
        {"from cases import CASES\n@pytest.mark.parametrize('x', CASES)",
         {dimension(4, 1, {"x"}, LinePosition{4, 30}, {}, true)}},
        {"@pytest.mark.parametrize(['a', 'b'], rows)",
         {dimension(3, 1, {}, LinePosition{3, 37}, {}, true)}},
        {"@pytest.mark.parametrize('x', cases.ALL)",
         {dimension(3, 1, {"x"}, LinePosition{3, 30}, {}, true)}},
        {"@pytest.mark.parametrize('x', [RuleCase(c) for c in cs])",
         {dimension(3, 1, {"x"}, LinePosition{3, 30}, {}, true)}},
        {"@pytest.mark.parametrize('x', [])",
         {dimension(3, 1, {"x"}, LinePosition{3, 30}, {}, false)}},
        {"@pytest.mark.parametrize('x')", {dimension(3, 1, {"x"}, std::nullopt, {}, false)}},
        {"@pytest.mark.parametrize(' , a ,, b\\u3000,')",
         {dimension(3, 1, {"a", "b"}, std::nullopt, {}, false)}},
        // Only `pytest.mark.parametrize(...)` written exactly so is a dimension; all of them count.
        {"@pytest.mark.parametrize('a')\n@mark.parametrize('b')\n@pytest.mark.parametrize('c')(f)"
         "\n@pytest.mark.parametrize('d')",
         {dimension(3, 1, {"a"}, std::nullopt, {}, false),
          dimension(6, 1, {"d"}, std::nullopt, {}, false)}},
    };
    for (const Case& c : cases) {
        const std::string source = header + c.source + "\ndef test_x(): ...";
        EXPECT_EQ(only_row(source).dimensions, c.dimensions) << c.source;
    }
}

TEST(SplitParameterNames, TrimsUnicodeWhiteSpaceAndDropsEmptyPieces) {
    // An empty text gives no names, not one empty name.
    EXPECT_EQ(split_parameter_names(""), Names{});
    EXPECT_EQ(split_parameter_names(" a,b , ,c "), (Names{"a", "b", "c"}));
    // U+00A0 and U+2028 are White_Space; U+001C is not (Python's str.strip removes it).
    EXPECT_EQ(split_parameter_names("\xc2\xa0"
                                    "a\xe2\x80\xa8,\x1c"
                                    "b"),
              (Names{"a",
                     "\x1c"
                     "b"}));
}

// Each attribute wraps the one before it, so the tree is 10000 levels deep with test_case at the
// bottom. A walk that recursed once per level would need as many stack frames.
TEST(ExtractTestFunctions, LongChainsInTheBody) {
    std::string chain = "test_case";
    for (int i = 0; i < 10000; ++i) {
        chain += ".expected_x";
    }
    EXPECT_TRUE(only_row("def test_x(test_case):\n    " + chain + "\n").reads_expected_attribute);
}

}  // namespace
}  // namespace tovra::facts::families::test_function
