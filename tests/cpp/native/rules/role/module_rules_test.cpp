/*
 * Checks the rules that judge a module by its role and its top-level statements, and the test for
 * what counts as a rule code. Each case pairs a small Python source with a role and a path, then
 * compares the complete list of findings. The same source is often run again under another role or
 * path, which shows that the silence comes from the context and not from the text.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/rules/role/helpers_role.hpp"
#include "native/rules/role/package_shape.hpp"
#include "native/rules/role/private_definitions.hpp"
#include "native/rules/role/role_context.hpp"
#include "native/rules/role/role_findings.hpp"
#include "native/rules/role/rule_codes.hpp"
#include "native/rules/support/evaluate.hpp"

namespace tovra::native::rules::role {
namespace {

using engine::Findings;
using testing::role_context;

// Builds a finding at column 0, where top-level statements begin. Without `text` the expected
// finding carries no message, so the rule must leave it unset too.
engine::NativeFaultRow at(const std::string& code, std::uint32_t line,
                          std::optional<std::string> text = std::nullopt) {
    return role::location_fault(code, line, 0, std::move(text));
}

TEST(HelpersRole, PublicClassesAndExports) {
    const char* source =
        "__all__ = ['x']\n"                       // 1
        "class Public: ...\n"                     // 2
        "class _Private: ...\n"                   // 3
        "@dataclass\nclass Model:\n    x: int\n"  // 5
        "class Kind(Protocol): ...\n"             // 7
        "__all__ += ['y']\n";                     // 8: augmented, no assignment
    EXPECT_EQ(testing::findings_in(source, {"TFR205", "TFR404"}, role_context("helpers")),
              (Findings{at("TFR205", 2), at("TFR404", 1)}));
    EXPECT_TRUE(
        testing::findings_in(source, {"TFR205", "TFR404"}, role_context(std::nullopt)).empty());
}

TEST(PrivateDefinitions, AfterTheFirstFunctionOnly) {
    const char* source =
        "@dataclass\nclass _Early: ...\n"  // 2: before any function
        "_EARLY = 1\n"                     // 3
        "def f(): ...\n"                   // 4
        "@dataclass\nclass _Late: ...\n"   // 6
        "class _Plain: ...\n"              // 7: not a dataclass
        "_a = _b = 2\n"                    // 8: once for the statement
        "PUBLIC = 3\n"                     // 9
        "def g(): ...\n";                  // 10
    const std::string dataclasses = "private dataclasses must appear before top-level functions";
    const std::string constants = "private constants must appear before top-level functions";
    EXPECT_EQ(testing::findings_in(source, {"TFR503"}, role_context(std::nullopt)),
              (Findings{at("TFR503", 6, dataclasses), at("TFR503", 8, constants)}));
}

TEST(PackageShape, NestedInitialisersMustBeEmpty) {
    const auto nested = role_context(std::nullopt, {"pkg", "__init__.py"});
    const std::string empty_text = "nested __init__.py must be empty";
    // A docstring alone still counts as empty.
    EXPECT_TRUE(testing::findings_in("\"\"\"Doc.\"\"\"\n", {"TFR402"}, nested).empty());
    EXPECT_TRUE(testing::findings_in("", {"TFR402"}, nested).empty());
    EXPECT_EQ(testing::findings_in("import os\n", {"TFR402"}, nested),
              (Findings{role::location_fault("TFR402", 0, 0, empty_text)}));
    // The initialiser at the scope root is not nested, so the same import is accepted there.
    EXPECT_TRUE(
        testing::findings_in("import os\n", {"TFR402"}, role_context(std::nullopt, {"__init__.py"}))
            .empty());
}

// A shim here is a module holding just imports and an __all__. The rule applies with no role and
// with "helpers", while the role "exceptions" and package initialisers are exempt.
TEST(PackageShape, ReexportShims) {
    const char* shim = "from .a import b\n__all__ = ['b']\n";
    const auto shim_finding =
        role::location_fault("TFR403", 0, 0, "internal modules must not be re-export shims");
    EXPECT_EQ(testing::findings_in(shim, {"TFR403"}, role_context(std::nullopt)),
              (Findings{shim_finding}));
    EXPECT_EQ(testing::findings_in(shim, {"TFR403"}, role_context("helpers")),
              (Findings{shim_finding}));
    EXPECT_TRUE(testing::findings_in(shim, {"TFR403"}, role_context("exceptions")).empty());
    EXPECT_TRUE(
        testing::findings_in(shim, {"TFR403"}, role_context(std::nullopt, {"pkg", "__init__.py"}))
            .empty());
    // Without __all__ the import alone does not make the module a shim.
    EXPECT_TRUE(
        testing::findings_in("from .a import b\n", {"TFR403"}, role_context(std::nullopt)).empty());
}

TEST(PackageShape, PublicSurfaceOfTheScopeRoot) {
    const char* source =
        "\"\"\"Package.\"\"\"\nimport os\n__all__ = ['f']\ndef f(): ...\n__all__ = []\n";
    const auto root = role_context(std::nullopt, {"__init__.py"});
    EXPECT_EQ(
        testing::findings_in(source, {"TFR406"}, root),
        (Findings{at("TFR406", 4), at("TFR406", 5, "public surface may define __all__ once")}));
    // Below the scope root, the same source is not a public surface and the rule stays silent.
    EXPECT_TRUE(
        testing::findings_in(source, {"TFR406"}, role_context(std::nullopt, {"pkg", "__init__.py"}))
            .empty());
}

// Exactly one class is required, so none and two give the same finding. Initialisers in a classes
// package and modules of another role are not checked.
TEST(PackageShape, ClassesModulesDefineOneClass) {
    const auto one_class =
        role::location_fault("TFR501", 0, 0, "classes modules must define one class");
    const auto classes = role_context("classes");
    EXPECT_TRUE(testing::findings_in("class A: ...\n", {"TFR501"}, classes).empty());
    EXPECT_EQ(testing::findings_in("class A: ...\nclass B: ...\n", {"TFR501"}, classes),
              (Findings{one_class}));
    EXPECT_EQ(testing::findings_in("x = 1\n", {"TFR501"}, classes), (Findings{one_class}));
    EXPECT_TRUE(
        testing::findings_in("x = 1\n", {"TFR501"}, role_context("classes", {"pkg", "__init__.py"}))
            .empty());
    EXPECT_TRUE(testing::findings_in("x = 1\n", {"TFR501"}, role_context("helpers")).empty());
}

TEST(RuleCodes, CoreAndCustomCodes) {
    struct Case {
        std::string text;
        bool code;
    };
    // The table shows two forms: a three-letter core prefix with exactly three digits, as in
    // TFR101, and an X with optional capitals and at least one digit, as in X7 or XAB12. Lower
    // case, a wrong digit count and letters after the digits are refused.
    const std::vector<Case> cases = {
        {"TFR101", true}, {"TFA001", true},   {"X7", true},      {"XAB12", true},
        {"TFR10", false}, {"tfr101", false},  {"TFr101", false}, {"TFR1011", false},
        {"X", false},     {"XAB", false},     {"X12A", false},   {"", false},
        {"Xa1", false},   {"TPDG001", false},
    };
    for (const auto& [text, code] : cases) {
        // The streamed text names the failing table row, which the two booleans alone would not.
        EXPECT_EQ(is_rule_code(text), code) << text;
    }
}

// This source has no class, so TFR501 would report it under the role "classes". Silence therefore
// comes from the codes: one names no rule and the other is a digit short.
TEST(RoleCodes, UnknownRoleCodesAreSilent) {
    EXPECT_TRUE(
        testing::findings_in("x = 1\n", {"TFR999", "TFR10"}, role_context("classes")).empty());
}

}  // namespace
}  // namespace tovra::native::rules::role
