/*
 * Checks TFS101, which reports calls whose meaningful result is thrown away. For functions of the
 * same module the return annotation decides; for imported ones the decision comes from answers
 * stored in the context's observations under the key of a project query. The tests fill in those
 * answers by hand, so no other module has to exist.
 */
#include "native/rules/shape/project_results.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/rules/support/evaluate.hpp"

namespace tovra::native::rules::shape {
namespace {

using engine::Findings;
using engine::location_fault;

engine::NativeRuleContext with_answers(engine::Observations observations, bool enabled = true) {
    engine::NativeRuleContext context;
    context.scope = "root";
    context.main_metrics_enabled = enabled;
    context.observations = std::move(observations);
    return context;
}

std::string key(const std::string& module, const std::string& function) {
    // The key is built by the query type itself, so these tests do not depend on how its text is
    // laid out.
    return engine::NativeProjectQuery{"module_function", module, function}.key();
}

constexpr const char* kProjectModule =
    "from app.io import load, save\n"  // 1
    "import app.store as store\n"      // 2
    "def total() -> int: ...\n"        // 3
    "def show() -> None: ...\n"        // 4
    "def main():\n"                    // 5
    "    total()\n"                    // 6: same module, meaningful
    "    show()\n"                     // 7: same module, nothing returned
    "    kept = total()\n"             // 8: not discarded
    "    load()\n"                     // 9: answered meaningful
    "    save()\n"                     // 10: answered with two values
    "    store.flush()\n";             // 11: unanswered

TEST(ProjectResults, DiscardedMeaningfulResults) {
    const auto context = with_answers({{key("app.io", "load"), {"meaningful"}},
                                       {key("app.io", "save"), {"meaningful", "other"}}});
    EXPECT_EQ(testing::findings_in(kProjectModule, {"TFS101"}, context),
              (Findings{location_fault("TFS101", 6, 4), location_fault("TFS101", 9, 4)}));
    auto everything = context;
    everything.observations[key("app.store", "flush")] = {"meaningful"};
    EXPECT_EQ(testing::findings_in(kProjectModule, {"TFS101"}, everything),
              (Findings{location_fault("TFS101", 6, 4), location_fault("TFS101", 9, 4),
                        location_fault("TFS101", 11, 4)}));
}

TEST(ProjectResults, OnlyWithModuleLevelMetrics) {
    // Even total, which needs no answer, goes unreported while the flag is off.
    const auto context = with_answers({{key("app.io", "load"), {"meaningful"}}}, false);
    EXPECT_TRUE(testing::findings_in(kProjectModule, {"TFS101"}, context).empty());
}

TEST(ProjectResults, QuestionsNameTheQualifierAndTheCallee) {
    // The row is filled by hand, so this checks the mapping from call to query without parsing any
    // source: the qualifier comes second and the callee third.
    facts::families::project::DiscardedCallRow call;
    call.qualifier = "app.io";
    call.callee = "load";
    EXPECT_EQ(module_function_query(call),
              (engine::NativeProjectQuery{"module_function", "app.io", "load"}));
}

}  // namespace
}  // namespace tovra::native::rules::shape
