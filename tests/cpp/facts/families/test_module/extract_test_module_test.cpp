/*
 * Checks the module-level facts that test_module_rows collects: whether a module is empty or just
 * a docstring, and the positions of statements that fall into several lists. Each test parses one
 * source and compares the lists with expected positions. The lists are independent, so a statement
 * can appear in more than one. In the longer sources the trailing numbers give the line that each
 * position refers to.
 */
#include "facts/families/test_module/extract_test_module.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "facts/families/parsed_source.hpp"
#include "facts/program/program_handle.hpp"

namespace tovra::facts::families::test_module {
namespace {

using Positions = std::vector<LinePosition>;

// The parse is a temporary that is gone when this returns, so the rows must not refer to its text;
// the tests read only positions and a flag from them.
TestModuleRows test_module_of(std::string_view source) {
    return ParsedSource(source).extract(test_module_rows);
}

TEST(TestModuleRows, EmptyOrDocstringOnly) {
    // A string statement is a string literal: an f-string or bytes alone is not a docstring.
    const std::pair<std::string, bool> cases[] = {
        {"", true},          {"'''Doc.'''\n", true},
        {"'a' 'b'\n", true}, {"'''Doc.'''\nimport os\n", false},
        {"f'doc'\n", false}, {"b'doc'\n", false},
        {"pass\n", false},
    };
    for (const auto& [source, expected] : cases) {
        const auto rows = test_module_of(source);
        EXPECT_EQ(rows.is_empty_or_docstring_only, expected) << source;
        if (expected) {
            // Beyond the flag nothing may be reported: a lone docstring must not turn up among the
            // other statements either.
            TestModuleRows empty;
            empty.is_empty_or_docstring_only = true;
            EXPECT_EQ(rows, empty) << source;
        }
    }
}

TEST(TestModuleRows, NonDataclassStatements) {
    const auto rows = test_module_of(
        "'''Doc.'''\n"                           // 1
        "import os\n"                            // 2
        "from a import b\n"                      // 3
        "'bare'\n"                               // 4
        "@dataclass\n"                           // 5
        "class A: pass\n"                        // 6
        "@dataclasses.dataclass(frozen=True)\n"  // 7
        "class B: pass\n"                        // 8
        "@other\n"                               // 9
        "@pydantic.dataclasses.dataclass\n"      // 10
        "class C: pass\n"                        // 11
        "class D: pass\n"                        // 12
        "def f(): pass\n"                        // 13
        "x = 1\n"                                // 14
        "if x: pass\n"                           // 15
        "f'text'\n"                              // 16
        "b'bytes'\n"                             // 17
        "@dataclass_like\n"                      // 18
        "class E: pass\n");                      // 19
    EXPECT_EQ(rows.non_dataclass_statements,
              (Positions{{12, 0}, {13, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 0}, {19, 0}}));
}

TEST(TestModuleRows, FunctionsConstantsAndPrivateAssignmentsAfterTests) {
    const auto rows = test_module_of(
        "_cache = {}\n"                 // 1
        "TEST_CASES = []\n"             // 2
        "RULE_TEST_CASES: list = []\n"  // 3
        "A = B_TEST_CASES = ()\n"       // 4
        "MYTEST_CASES = []\n"           // 5
        "obj.TEST_CASES = []\n"         // 6
        "TEST_CASES += []\n"            // 7
        "_TEST_CASES = ()\n"            // 8
        "def build(): pass\n"           // 9
        "async def setup(): pass\n"     // 10
        "def test(): pass\n"            // 11
        "def test_x(): pass\n"          // 12
        "_cache = {}\n"                 // 13
        "_typed: int = 0\n"             // 14
        "_a, _b = 1, 2\n"               // 15
        "x = _y = 3\n"                  // 16
        "_TEST_CASES = []\n"            // 17
        "_z += 1\n"                     // 18
        "async def test_y(): pass\n"    // 19
        "def helper(): pass\n");        // 20
    EXPECT_EQ(rows.non_test_functions, (Positions{{9, 0}, {10, 0}, {11, 0}, {20, 0}}));
    EXPECT_EQ(rows.test_case_constants, (Positions{{2, 0}, {3, 0}, {4, 0}, {8, 0}, {17, 0}}));
    EXPECT_EQ(rows.private_assignments_after_tests,
              (Positions{{13, 0}, {14, 0}, {16, 0}, {17, 0}}));
    // Every statement here counts as one that is not a dataclass, so the `_TEST_CASES`
    // assignment after the first test lands in three lists.
    EXPECT_EQ(rows.non_dataclass_statements.size(), 20u);
}

// An async function is placed at `async`, so the second one is at 4:0.
TEST(TestModuleRows, DecoratedFunctionsStartAtTheirKeyword) {
    const auto rows =
        test_module_of("@fixture\ndef helper(): pass\n@mark\nasync def setup(): pass\n");
    EXPECT_EQ(rows.non_test_functions, (Positions{{2, 0}, {4, 0}}));
}

}  // namespace
}  // namespace tovra::facts::families::test_module
