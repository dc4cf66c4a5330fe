/*
 * Checks two rules on module contents, nested comprehensions (TFS131) and unfrozen dataclasses
 * (TFS201), and the handling of unknown codes. The tests vary the scope and the role in the
 * context to show which rule depends on which.
 */
#include "native/rules/shape/module_shape.hpp"

#include <string>

#include <gtest/gtest.h>

#include "native/rules/support/evaluate.hpp"

namespace tovra::native::rules::shape {
namespace {

using engine::Findings;
using engine::location_fault;

engine::NativeRuleContext with_role(std::optional<std::string> role, std::string scope = "root") {
    engine::NativeRuleContext context;
    context.scope = std::move(scope);
    context.role = std::move(role);
    return context;
}

TEST(ModuleShape, ComplexComprehensionsInEveryScope) {
    // Two for clauses make the comprehension complex. Its opening bracket follows the eight
    // characters of "pairs = ", hence column 8.
    const char* source = "pairs = [(a, b) for a in x for b in y]\n";
    for (const std::string scope : {"root", "test", "tooling"}) {
        EXPECT_EQ(testing::findings_in(source, {"TFS131"}, with_role(std::nullopt, scope)),
                  (Findings{location_fault("TFS131", 1, 8)}))
            << scope;
    }
}

TEST(ModuleShape, ModelDataclassesMustBeFrozen) {
    const char* source =
        "@dataclass(frozen=True)\nclass A: ...\n"   // 1
        "@dataclass(frozen=False)\nclass B: ...\n"  // 3
        "@dataclass\nclass C: ...\n"                // 5
        "@dataclass()\nclass D: ...\n"              // 7
        "@dataclasses.dataclass\nclass E: ...\n";   // 9
    const Findings expected = {location_fault("TFS201", 4, 0), location_fault("TFS201", 6, 0),
                               location_fault("TFS201", 8, 0)};
    EXPECT_EQ(testing::findings_in(source, {"TFS201"}, with_role("models")), expected);
    // The same source is silent under another role and under none, so TFS201 depends on the role
    // "models".
    EXPECT_TRUE(testing::findings_in(source, {"TFS201"}, with_role("types")).empty());
    EXPECT_TRUE(testing::findings_in(source, {"TFS201"}, with_role(std::nullopt)).empty());
}

TEST(ModuleShape, CodesOutsideTheCatalogueAreSilent) {
    // The source would break TFS131, and "TFS13" is a prefix of that code, so the empty result
    // also shows that codes are matched whole.
    EXPECT_TRUE(
        testing::findings_of("x = [a for a in b for c in d]\n", {"TFS999", "TFS13"}).empty());
}

}  // namespace
}  // namespace tovra::native::rules::shape
