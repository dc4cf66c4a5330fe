/*
 * Pins down the function-size rules: statements, distinct calls, local variables, parameters and
 * positional parameters. Each test writes a small Python source, builds a root context from a
 * threshold map and the module-level metrics flag, and compares the findings with expected ones
 * that carry the measured count. A finding needs its limit's key in the map and, for TFS001 to
 * TFS003, the flag switched on.
 */
#include "native/rules/shape/function_metrics.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/rules/support/evaluate.hpp"

namespace tovra::native::rules::shape {
namespace {

using engine::Findings;
using engine::message_fault;
using engine::NativeRuleContext;

// The threshold map is taken as given, with no defaults filled in, so a test can leave a key out
// and see its rule stay silent.
NativeRuleContext with_limits(engine::Thresholds thresholds, bool main_metrics) {
    NativeRuleContext context;
    context.scope = "root";
    context.thresholds = std::move(thresholds);
    context.main_metrics_enabled = main_metrics;
    return context;
}

// `def name():` with the given number of `pass` statements.
std::string function_of(const std::string& name, int statements, const std::string& indent = "") {
    std::string text = indent + "def " + name + "():\n";
    for (int i = 0; i < statements; ++i) {
        text += indent + "    pass\n";
    }
    return text;
}

// With a limit of 10, ten statements pass and eleven are reported. The def line itself is not
// counted: eleven pass lines give the 11 in the message.
TEST(FunctionMetrics, StatementLimitsAreStrict) {
    // Line 1: ten statements; line 12: eleven.
    const std::string source = function_of("ten", 10) + function_of("eleven", 11);
    const auto context = with_limits({{"max_statements", 10}}, true);
    EXPECT_EQ(testing::findings_in(source, {"TFS001"}, context),
              (Findings{message_fault("TFS001", "function has 11 statements", 12, 0)}));
}

TEST(FunctionMetrics, ModuleLevelMetricsNeedTheirFlagAndSkipNestedFunctions) {
    const std::string source =
        "def outer():\n    def inner():\n        a = f()\n        b = g()\n    return 1\n"
        "class C:\n    def method(self):\n        x = h()\n        y = k()\n";
    const auto on = with_limits({{"max_distinct_calls", 0}, {"max_locals", 1}}, true);
    EXPECT_EQ(testing::findings_in(source, {"TFS002", "TFS003"}, on),
              (Findings{message_fault("TFS002", "function calls 2 distinct functions", 1, 0),
                        message_fault("TFS003", "function defines 2 local variables", 1, 0)}))
        << "the outer function counts what is nested in it; the method is not module-level";
    const auto off = with_limits({{"max_distinct_calls", 0}, {"max_locals", 1}}, false);
    EXPECT_TRUE(testing::findings_in(source, {"TFS002", "TFS003"}, off).empty());
}

TEST(FunctionMetrics, GlobalStatementsLeaveModuleFunctionsToTheirOwnRule) {
    const std::string source = function_of("top", 3) + "class C:\n" + function_of("m", 3, "    ");
    const engine::Thresholds both = {{"max_statements", 2}, {"max_statements_global", 2}};
    // With the flag on, TFS001 reports the module-level function and TFS011 just the method, so no
    // function is reported twice.
    EXPECT_EQ(testing::findings_in(source, {"TFS001", "TFS011"}, with_limits(both, true)),
              (Findings{message_fault("TFS001", "function has 3 statements", 1, 0),
                        message_fault("TFS011", "function has 3 statements", 6, 4)}));
    // With the flag off TFS001 is silent, and TFS011 takes over top as well.
    EXPECT_EQ(testing::findings_in(source, {"TFS001", "TFS011"}, with_limits(both, false)),
              (Findings{message_fault("TFS011", "function has 3 statements", 1, 0),
                        message_fault("TFS011", "function has 3 statements", 6, 4)}));
}

TEST(FunctionMetrics, ArgumentsCountEveryKindButSelfAndCls) {
    // The five parameters of f are a, b, args, c and kw. The method has four names in its
    // signature but counts as three without self, which equals the limit and passes.
    const std::string source =
        "def f(a, /, b, *args, c, **kw): ...\n"
        "class C:\n    def m(self, a, b, c): ...\n";
    const auto context = with_limits({{"max_arguments", 3}}, false);
    EXPECT_EQ(testing::findings_in(source, {"TFS010"}, context),
              (Findings{message_fault("TFS010", "function has 5 parameters", 1, 0)}));
}

TEST(FunctionMetrics, PositionalArgumentsOverTheLimitMustBeKeywords) {
    struct Case {
        std::string source;
        Findings expected;
    };
    // The limit applies to the total number of parameters: four with a single positional one are
    // still reported, while four keyword-only ones pass. Three parameters pass because they equal
    // the limit, and __init__ passes although it has four besides self.
    const std::vector<Case> cases = {
        {"def f(a, b, c, d): ...\n",
         {message_fault("TFS120", "function with 4 parameters has 4 positional parameters", 1, 0)}},
        {"def f(*, a, b, c, d): ...\n", {}},
        {"def f(a, b, c): ...\n", {}},
        {"def f(a, *, b, c, d): ...\n",
         {message_fault("TFS120", "function with 4 parameters has 1 positional parameters", 1, 0)}},
        {"class C:\n    def m(self, a): ...\n", {}},
        {"class C:\n    def __init__(self, a, b, c, d): ...\n", {}},
    };
    const auto context = with_limits({{"max_positional_args", 3}}, false);
    for (const auto& [source, expected] : cases) {
        EXPECT_EQ(testing::findings_in(source, {"TFS120"}, context), expected) << source;
    }
}

TEST(FunctionMetrics, AMissingKeySilencesItsRule) {
    const std::string source = "def f(a, b, c, d):\n    x = g()\n    y = h()\n";
    // The flag is on, so the silence of TFS001 and TFS002 comes from their missing keys and not
    // from the flag.
    const auto context = with_limits({{"max_locals", 0}}, true);
    EXPECT_TRUE(
        testing::findings_in(source, {"TFS001", "TFS002", "TFS010", "TFS011", "TFS120"}, context)
            .empty());
    // The source has two locals, above a limit of 0, so TFS003 would report it if max_locals were
    // present.
    EXPECT_TRUE(testing::findings_in(source, {"TFS003"}, with_limits({}, true)).empty());
}

}  // namespace
}  // namespace tovra::native::rules::shape
