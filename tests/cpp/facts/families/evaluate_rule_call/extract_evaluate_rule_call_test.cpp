/*
 * Runs small Python sources through evaluate_rule_call_rows and checks the rows that come back for
 * calls of tovra's evaluate_rule. A table test fixes how the test_case argument is classified, a
 * second test fixes which calls count at all, a third reads the rule, case and function fields,
 * and the last one uses a very deep expression. Every source is parsed afresh by rows_of, so the
 * cases share no state. In the expected positions lines start at 1 and columns at 0.
 */
#include "facts/families/evaluate_rule_call/extract_evaluate_rule_call.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facts/families/parsed_source.hpp"

namespace tovra::facts::families::evaluate_rule_call {
namespace {

using Parts = std::vector<std::string>;
using Positions = std::vector<LinePosition>;

EvaluateRuleCallRows rows_of(std::string_view source) {
    return ParsedSource(source).extract(evaluate_rule_call_rows);
}

// What a case of the table states about the one row of its source.
struct Expected {
    std::string_view form;
    // Where the RuleCase calls behind the argument start. In the table this is empty exactly when
    // case_unverified is true.
    Positions rule_case_positions;
    bool case_unverified = true;
    // Has no value when the call stands at module level, in a function that is not a test, or in a
    // lambda or class body inside a test.
    std::optional<std::string> function_name;
};

TEST(EvaluateRuleCalls, FormOfTheTestCase) {
    struct Case {
        std::string source;
        Expected expected;
    };
    const std::string from = "from tovra import evaluate_rule, RuleCase\n";
    const std::string module = "import tovra\n";
    const std::string parameter_call =
        "def test_x(test_case):\n    tovra.evaluate_rule(rule=R, test_case=test_case)\n";
    // In the first source, 4 spaces, 14 characters up to the parenthesis, 8 for the rule argument
    // and 10 for the keyword put RuleCase at column 36. A parameter leads to positions only
    // through a single parametrize decorator that lists RuleCase calls; a variable such as rows,
    // or a second decorator for the same name, leaves them empty. Only the keyword test_case is
    // read, so a positional case or **options gives missing.
    const std::vector<Case> cases = {
        {from + "def test_x():\n    evaluate_rule(rule=R, test_case=RuleCase(1))\n",
         {"literal", {{3, 36}}, false, "test_x"}},
        {module +
             "@pytest.mark.parametrize('test_case', [tovra.RuleCase(1), tovra.RuleCase(2)])\n" +
             parameter_call,
         {"parameter", {{2, 39}, {2, 58}}, false, "test_x"}},
        {module + "@pytest.mark.parametrize('test_case, other', rows)\n" + parameter_call,
         {"parameter", {}, true, "test_x"}},
        {module +
             "@pytest.mark.parametrize('test_case', [tovra.RuleCase(1)])\n"
             "@pytest.mark.parametrize('test_case', [tovra.RuleCase(2)])\n" +
             parameter_call,
         {"parameter", {}, true, "test_x"}},
        {module + parameter_call, {"parameter", {}, true, "test_x"}},
        {from +
             "def test_x():\n    case = RuleCase(1)\n    evaluate_rule(rule=R, test_case=case)\n",
         {"local", {}, true, "test_x"}},
        {from + "def test_x():\n    evaluate_rule(rule=R, test_case=CASES[0])\n",
         {"dynamic", {}, true, "test_x"}},
        {from +
             "MODULE_CASE = RuleCase(1)\ndef test_x():\n    evaluate_rule(test_case=MODULE_CASE)\n",
         {"dynamic", {}, true, "test_x"}},
        {from + "def test_x():\n    evaluate_rule(rule=R, test_case=build())\n",
         {"dynamic", {}, true, "test_x"}},
        {from + "def test_x():\n    evaluate_rule(R, case)\n", {"missing", {}, true, "test_x"}},
        {from + "def test_x():\n    evaluate_rule(**options)\n", {"missing", {}, true, "test_x"}},
        // Outside a test function a bare name is dynamic.
        {from + "evaluate_rule(rule=R, test_case=case)\n", {"dynamic", {}, true, std::nullopt}},
        {from + "def run_case(case):\n    evaluate_rule(rule=R, test_case=case)\n",
         {"dynamic", {}, true, std::nullopt}},
        {from + "def test_x(case):\n    f = lambda: evaluate_rule(rule=R, test_case=case)\n",
         {"dynamic", {}, true, std::nullopt}},
        {from + "def test_x(case):\n    class C:\n        evaluate_rule(test_case=case)\n",
         {"dynamic", {}, true, std::nullopt}},
        // A decorator or default of a test function is inside it.
        {from + "def test_x(case=evaluate_rule(test_case=RuleCase())): ...\n",
         {"literal", {{2, 40}}, false, "test_x"}},
        // A comprehension does not stop the climb.
        {from + "def test_x(case):\n    [evaluate_rule(test_case=case) for _ in r]\n",
         {"parameter", {}, true, "test_x"}},
        // A local name hides the rule-case class.
        {from + "def test_x():\n    RuleCase = make\n    evaluate_rule(test_case=RuleCase())\n",
         {"dynamic", {}, true, "test_x"}},
    };
    for (const Case& c : cases) {
        const EvaluateRuleCallRows rows = rows_of(c.source);
        // A wrong row count ends the whole test here, since front() on an empty vector is
        // undefined. The checks below it only record a failure and go on to the next source.
        ASSERT_EQ(rows.size(), 1u) << c.source;
        const EvaluateRuleCallRow& row = rows.front();
        EXPECT_EQ(row.form, c.expected.form) << c.source;
        EXPECT_EQ(row.rule_case_positions, c.expected.rule_case_positions) << c.source;
        EXPECT_EQ(row.case_unverified, c.expected.case_unverified) << c.source;
        EXPECT_EQ(row.function_name, c.expected.function_name) << c.source;
    }
}

TEST(EvaluateRuleCalls, OnlyCallsThatResolveToTovra) {
    // Python makes a name bound anywhere in a function local to its whole body, so a parameter, a
    // local import, a loop target or a nested def takes the imported name away. The tovra.testing
    // source shows that a submodule does not count as tovra itself.
    for (const std::string_view source : {
             "from tovra import evaluate_rule\ndef test_x(evaluate_rule):\n    evaluate_rule()\n",
             "from other import evaluate_rule\nevaluate_rule()\n",
             "from tovra.testing import evaluate_rule\nevaluate_rule()\n",
             "from tovra import evaluate_rule\ndef test_x():\n    import evaluate_rule\n"
             "    evaluate_rule()\n",
             "from tovra import evaluate_rule\ndef test_x():\n    for evaluate_rule in x:\n"
             "        evaluate_rule()\n",
             "import tovra\ndef test_x():\n    def tovra(): ...\n    tovra.evaluate_rule()\n",
             "evaluate_rule()\n",
         }) {
        EXPECT_TRUE(rows_of(source).empty()) << source;
    }
    // The import is followed through its alias, so the name written at the call does not matter.
    // It also shows that the empty results above do not come from finding nothing at all.
    EXPECT_EQ(rows_of("from tovra import evaluate_rule as run\nrun(rule=rules.MY_RULE)\n").size(),
              1u);
}

TEST(EvaluateRuleCalls, RuleAndCaseFields) {
    const EvaluateRuleCallRows rows = rows_of(
        "import rules, tovra\n"
        "def test_x(test_case):\n"
        "    tovra.evaluate_rule(rule=rules.MY_RULE, test_case=test_case)\n"
        "    tovra.evaluate_rule(rule=make_rule())\n"
        "tovra.evaluate_rule()\n");
    // The rows are indexed below, so their number has to be settled first.
    ASSERT_EQ(rows.size(), 3u);
    // Breadth first: the module-level call comes first.
    const EvaluateRuleCallRow& outside = rows[0];
    EXPECT_EQ((LinePosition{outside.line, outside.column}), (LinePosition{5, 0}));
    EXPECT_EQ(outside.function_name, std::nullopt);
    EXPECT_EQ(outside.function_position, std::nullopt);
    EXPECT_EQ(outside.rule_position, std::nullopt);
    EXPECT_EQ(outside.case_parts, std::nullopt);
    EXPECT_EQ(outside.case_position, std::nullopt);
    EXPECT_EQ(outside.form, rule_case_form::missing);

    const EvaluateRuleCallRow& named = rows[1];
    EXPECT_EQ((LinePosition{named.line, named.column}), (LinePosition{3, 4}));
    EXPECT_EQ(named.function_position, (LinePosition{2, 0}));
    EXPECT_EQ(named.rule_parts, (Parts{"rules", "MY_RULE"}));
    // Four spaces, 20 characters up to the parenthesis and 5 for the keyword put the rule at
    // column 29.
    EXPECT_EQ(named.rule_position, (LinePosition{3, 29}));
    // The import of rules binds the first part to a module, which lets the dotted name resolve to
    // MY_RULE in that module.
    EXPECT_EQ(named.rule_reference, (bindings::StaticReferenceRow{"rules", "MY_RULE"}));
    EXPECT_EQ(named.case_parts, (Parts{"test_case"}));
    EXPECT_EQ(named.case_position, (LinePosition{3, 54}));

    // This rule is a call: it has a place in the source but is no dotted name, so the parts and
    // the reference stay empty.
    const EvaluateRuleCallRow& made = rows[2];
    EXPECT_EQ(made.rule_position, (LinePosition{4, 29}));
    EXPECT_EQ(made.rule_parts, std::nullopt);
    EXPECT_EQ(made.rule_reference, std::nullopt);
}

TEST(EvaluateRuleCalls, LongCallChains) {
    // Each link wraps the expression before it, so the evaluate_rule call ends up innermost, below
    // 10000 other calls. Recursion along the chain could exhaust the stack, and the f calls must
    // add no rows.
    std::string chain = "from tovra import evaluate_rule\nevaluate_rule(test_case=x)";
    for (int i = 0; i < 10000; ++i) {
        chain += ".f()";
    }
    EXPECT_EQ(rows_of(chain).size(), 1u);
}

}  // namespace
}  // namespace tovra::facts::families::evaluate_rule_call
