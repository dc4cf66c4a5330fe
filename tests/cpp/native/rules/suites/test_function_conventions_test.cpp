/*
 * Checks the conventions for test functions: given-when-then names, a parametrize decorator of the
 * right shape, and a test_case parameter whose type is a dataclass declared in the sibling
 * _test_types module. The context holds the list of those dataclasses as the answer to a project
 * query, and local_test_case_types matches it against the file's imports. The largest test is a
 * table of decorator shapes, from which the Python source and the expected findings are both
 * generated.
 */
#include "native/rules/suites/test_function_conventions.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/rules/layer/layer_context.hpp"
#include "native/rules/suites/test_context.hpp"

namespace tovra::native::rules::suites {
namespace {

using engine::Findings;
using engine::NativeRuleContext;

// The order matters: expected_findings walks this list to build its result, and the rules are run
// with the same list.
const std::vector<std::string> kConventionCodes = {
    "TFT302", "TFT401", "TFT402", "TFT403", "TFT404", "TFT405", "TFT406",
    "TFT407", "TFT408", "TFT411", "TFT412", "TFT413", "TFT414"};

// Has to be the sibling of the path that billing_test sets up, tests/unit/billing/test_x.py, or
// the stored answer would not be found.
const char* const kTypesPath = "tests/unit/billing/_test_types.py";

// A test file in tests/unit/billing whose sibling types module declares the dataclasses.
NativeRuleContext billing_test(std::vector<std::string> declared = {"Case"}) {
    NativeRuleContext context = testing::test_context({"unit", "billing", "test_x.py"});
    // The move below hands the list over, so emptiness is checked first.
    if (!declared.empty()) {
        context.observations[engine::NativeProjectQuery{"dataclasses", kTypesPath, ""}.key()] =
            std::move(declared);
    }
    return context;
}

TEST(TestFunctionConventions, GivenWhenThenNames) {
    // The three parts have to be present, in order and not empty. Additional "when" or "then"
    // words do no harm, as in given_a_then_b_when_c_then_d. In test_given_when_x_then_y the given
    // part has no text, and the capital in Given fails too.
    const std::vector<std::pair<std::string, bool>> names = {
        {"test_given_cart_when_paying_then_charges", true},
        {"test_given_a_when_b_then_c_then_d", true},
        {"test_given_a_then_b_when_c_then_d", true},
        {"test_given_a_when_when_b_then_c", true},
        {"test_given__when_paying_then_charges", false},
        {"test_given_cart_when__then_charges", false},
        {"test_given_cart_when_paying_then_", false},
        {"test_given_cart_then_charges", false},
        {"test_given_cart_when_paying", false},
        {"test_given_when_x_then_y", false},
        {"test_cart_pays", false},
        {"test_Given_a_when_b_then_c", false},
    };
    std::string source;
    Findings expected;
    std::uint32_t line = 0;
    for (const auto& [name, passes] : names) {
        source += "def " + name + "():\n    pass\n";
        line += 2;
        if (!passes) {
            expected.push_back(engine::location_fault("TFT302", line - 1, 0));
        }
    }
    // Methods, nested and asynchronous test functions are judged too, after the plain ones.
    source += "class TestCart:\n    def test_pays(self):\n        async def test_inner():\n"
              "            pass\n";
    source += "async def test_given_a_when_b(): pass\n";
    // After twelve names line is 24. The method is at 26, the nested function at 27 and the last
    // one at 29. The plain method comes first, then the asynchronous ones, with the module-level
    // function at 29 ahead of the nested one at 27.
    expected.push_back(engine::location_fault("TFT302", line + 2, 4));
    expected.push_back(engine::location_fault("TFT302", line + 5, 0));
    expected.push_back(engine::location_fault("TFT302", line + 3, 8));
    EXPECT_EQ(testing::findings_with_plane(source, {"TFT302"}, billing_test()), expected);
}

// One decorator shape: which codes report the function, and which cases TFT412 and TFT413 report
// (by their text in the decorator line).
struct ShapeCase {
    std::string name;
    std::string decorator;
    // The order of the codes in a row is free, since expected_findings sorts them by
    // kConventionCodes.
    std::vector<std::string> at_function;
    std::vector<std::string> dict_cases = {};
    std::vector<std::string> foreign_cases = {};
    // The defaults from here on describe a function that breaks no rule, so a row spells out just
    // the part it gets wrong.
    std::string signature = "def test_given_a_when_b_then_c(test_case: C):";
    std::string body = "    assert test_case.expected_total";
    std::vector<std::string> declared = {"Case"};
};

Findings expected_findings(const ShapeCase& c) {
    const std::uint32_t function_line = c.decorator.empty() ? 3 : 4;
    Findings expected;
    const auto at_cases = [&](const std::string& code, const std::vector<std::string>& texts) {
        for (const auto& text : texts) {
            // The column is the first place where the text occurs in the decorator, so a row needs
            // a text that is not found earlier by accident. In the dict row the bracket is at
            // column 38, which puts {"total" at 39.
            const auto column = static_cast<std::uint32_t>(c.decorator.find(text));
            expected.push_back(engine::location_fault(code, 3, column));
        }
    };
    for (const auto& code : kConventionCodes) {
        if (std::find(c.at_function.begin(), c.at_function.end(), code) != c.at_function.end()) {
            expected.push_back(engine::location_fault(code, function_line, 0));
        }
        if (code == "TFT412") {
            at_cases(code, c.dict_cases);
        }
        if (code == "TFT413") {
            at_cases(code, c.foreign_cases);
        }
    }
    return expected;
}

TEST(TestFunctionConventions, ParametrizeShapes) {
    // This ending also closes the parenthesis that p opens, so rows without it have to close it
    // themselves.
    const std::string ids = ", ids=lambda case: case.description)";
    const std::string p = "@pytest.mark.parametrize(";
    // A missing parametrize gives TFT401 alone and a missing second positional argument TFT405
    // alone, with no further findings about ids or cases. Leaving out ids gives two codes, because
    // TFT414 also wants the lambda to read case.description. Cases may be a list or a tuple but
    // not a set or a name bound elsewhere. A case built through mod.C or by another call is
    // foreign, even beside valid ones. A signature without test_case lacks the annotation too,
    // hence both TFT402 and TFT403.
    const std::vector<ShapeCase> cases = {
        {"well formed", p + "\"test_case\", [C(1), C(2)]" + ids, {}},
        {"no decorator", "", {"TFT401"}},
        {"a decorator of another name", "@pytest.mark.skip(\"x\")", {"TFT401"}},
        {"one positional argument", p + "\"test_case\")", {"TFT405"}},
        {"no positional argument", p + "argnames=\"test_case\")", {"TFT405"}},
        {"names of two parameters", p + "\"test_case, other\", [C(1)]" + ids, {"TFT406"}},
        {"names not a literal", p + "NAMES, [C(1)]" + ids, {"TFT406"}},
        {"no ids", p + "\"test_case\", [C(1)])", {"TFT407", "TFT414"}},
        {"ids over another parameter name", p + "\"test_case\", [C(1)], ids=lambda c: c.description)",
         {"TFT414"}},
        {"ids of another attribute", p + "\"test_case\", [C(1)], ids=lambda case: case.name)",
         {"TFT414"}},
        {"ids as a list", p + "\"test_case\", [C(1)], ids=[\"one\"])", {"TFT414"}},
        {"cases bound elsewhere", p + "\"test_case\", CASES" + ids, {"TFT408"}},
        {"cases bound elsewhere, no ids", p + "\"test_case\", CASES)", {"TFT407", "TFT408"}},
        {"cases as a set", p + "\"test_case\", {C(1)}" + ids, {"TFT408"}},
        {"empty list of cases", p + "\"test_case\", []" + ids, {"TFT411"}},
        {"empty tuple of cases", p + "\"test_case\", ()" + ids, {"TFT411"}},
        {"a tuple of cases", p + "\"test_case\", (C(1),)" + ids, {}},
        {"a dict case", p + "\"test_case\", [{\"total\": 1}, C(2)]" + ids, {}, {"{\"total\""}},
        {"cases built otherwise", p + "\"test_case\", [Other(1), C(2), make(), mod.C(3), 4]" + ids,
         {}, {}, {"Other(1)", "make()", "mod.C(3)", "4]"}},
        {"a comprehension of local cases", p + "\"test_case\", [C(n) for n in range(3)]" + ids, {}},
        {"a comprehension of other cases", p + "\"test_case\", [Other(n) for n in range(3)]" + ids,
         {}, {}, {"Other(n)"}},
        {"a generator of dicts", p + "\"test_case\", ({\"n\": n} for n in range(3))" + ids, {}},
        {"a dict comprehension", p + "\"test_case\", {C(n): n for n in range(3)}" + ids, {}},
        {"no test_case parameter", p + "\"test_case\", [C(1)]" + ids, {"TFT402", "TFT403"}, {}, {},
         "def test_given_a_when_b_then_c(case: C):"},
        {"test_case without annotation", p + "\"test_case\", [C(1)]" + ids, {"TFT403"}, {}, {},
         "def test_given_a_when_b_then_c(test_case):"},
        {"test_case of a type not declared beside", p + "\"test_case\", [C(1)]" + ids, {"TFT403"},
         {}, {}, "def test_given_a_when_b_then_c(test_case: Other):"},
        {"test_case of a dotted type", p + "\"test_case\", [C(1)]" + ids, {"TFT403"}, {}, {},
         "def test_given_a_when_b_then_c(test_case: types.C):"},
        {"no expected value read", p + "\"test_case\", [C(1)]" + ids, {"TFT404"}, {}, {},
         "def test_given_a_when_b_then_c(test_case: C):", "    assert test_case.total"},
        {"expected value read deeper", p + "\"test_case\", [C(1)]" + ids, {}, {}, {},
         "def test_given_a_when_b_then_c(test_case: C):", "    assert test_case.result.expected_total"},
        {"no answer about the types module", p + "\"test_case\", [C(1), {\"a\": 1}]" + ids,
         {"TFT403"}, {"{\"a\""}, {"C(1)"}, "def test_given_a_when_b_then_c(test_case: C):",
         "    assert test_case.expected_total", {}},
    };
    for (const auto& c : cases) {
        // Case is known here by its alias C, which is the name the rows use. Other is imported
        // from the same module but is not among the declared dataclasses, so cases and annotations
        // using it are reported.
        const std::string source = "import pytest\n"
                                   "from tests.unit.billing._test_types import Case as C, Other\n" +
                                   (c.decorator.empty() ? std::string() : c.decorator + "\n") +
                                   c.signature + "\n" + c.body + "\n";
        EXPECT_EQ(testing::findings_with_plane(source, kConventionCodes, billing_test(c.declared)),
                  expected_findings(c))
            << c.name << "\n"
            << source;
    }
}

TEST(TestFunctionConventions, LocalTestCaseTypes) {
    const char* source =
        "from tests.unit.billing._test_types import Case, Order as O, Missing\n"
        "from tests.unit.orders._test_types import Other\n"
        "from ._test_types import Relative\n"
        "import tests.unit.billing._test_types as types\n"
        "def f():\n"
        "    from tests.unit.billing._test_types import Nested\n";
    const auto program = testing::parsed(source);
    // Other, Relative and Nested are declared on purpose: they are left out of the result because
    // of how or from where they are imported. Missing is imported correctly but not declared.
    const auto declared = billing_test({"Case", "Order", "Other", "Relative", "Nested"});
    // Order appears as O, the name it has in this file.
    EXPECT_EQ(local_test_case_types(program, declared), (LocalTestCaseTypes{"Case", "O"}));
    // Without an answer no imported name counts as a test case type, however it is imported.
    EXPECT_EQ(local_test_case_types(program, billing_test({})), LocalTestCaseTypes{});

    // A test file at the top of the project: the types module beside it is `_test_types`.
    NativeRuleContext top = billing_test({});
    // Just the path changes. With no folder in it, the key below has no leading slash and the
    // import names the bare module.
    top.path = "test_x.py";
    top.observations[engine::NativeProjectQuery{"dataclasses", "_test_types.py", ""}.key()] = {
        "Case"};
    EXPECT_EQ(local_test_case_types(testing::parsed("from _test_types import Case\n"), top),
              LocalTestCaseTypes{"Case"});
}

TEST(TestFunctionConventions, OnlyOrdinaryTestFiles) {
    const char* source = "def test_x():\n    pass\n";
    // The function breaks both the naming and the parametrize rule, so the silence in these files
    // comes from their names.
    for (const char* file : {"helpers.py", "conftest.py", "_test_types.py", "__init__.py"}) {
        NativeRuleContext context = billing_test();
        context.path = std::string("tests/unit/billing/") + file;
        EXPECT_EQ(testing::findings_with_plane(source, kConventionCodes, context), Findings{}) << file;
    }
    NativeRuleContext context = billing_test();
    // A name that does not start with test_ is still treated as an ordinary test file when it is
    // none of the kinds above.
    context.path = "tests/unit/billing/scenario_models.py";
    EXPECT_EQ(testing::findings_with_plane(source, {"TFT302", "TFT401"}, context),
              (Findings{engine::location_fault("TFT302", 1, 0), engine::location_fault("TFT401", 1, 0)}));
}

}  // namespace
}  // namespace tovra::native::rules::suites
