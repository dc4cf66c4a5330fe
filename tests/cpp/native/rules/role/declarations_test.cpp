/*
 * Runs the role rules over small Python modules and checks which statements they report. TFR001 to
 * TFR004 and TFR704 judge what a module of a given role may contain, while TFR101 to TFR104 look
 * for declarations that sit outside their own role. Most tests share kModule, and their expected
 * numbers are its lines, so adding a line there shifts them all. role_context supplies the role,
 * and at_lines turns the numbers into rows.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/rules/role/outside_role.hpp"
#include "native/rules/role/role_content.hpp"
#include "native/rules/role/role_context.hpp"
#include "native/rules/role/role_findings.hpp"
#include "native/rules/support/evaluate.hpp"

namespace tovra::native::rules::role {
namespace {

using engine::Findings;
using engine::location_fault;
using testing::role_context;

// One module with a statement of every kind the role rules tell apart.
constexpr const char* kModule =
    "\"\"\"Docstring.\"\"\"\n"                // 1: no statement row
    "import os\n"                             // 2: import
    "LIMIT = 3\n"                             // 3: assignment, constant
    "type Alias = int\n"                      // 4: type alias statement
    "if TYPE_CHECKING:\n    import sys\n"     // 5: TYPE_CHECKING block
    "@dataclass\nclass Model:\n    x: int\n"  // 7 (class at 8): model class
    "class Kind(TypedDict):\n    x: int\n"    // 10: type class
    "class Failure(Exception): ...\n"         // 12: exception class
    "'note'\n"                                // 13: bare string
    "def run(): ...\n"                        // 14: function
    "@rule\ndef check(): ...\n";              // 15 (def at 16): @rule function

// A role of nullopt stands for a module without a role, and empty lines mean that nothing is
// reported.
struct RoleCase {
    std::string code;
    std::optional<std::string> role;
    std::vector<std::uint32_t> lines;  // the statements reported, each at column 0
};

// Keeps the order of the lines given, so comparing with the result also checks the order of the
// findings.
Findings at_lines(const std::string& code, const std::vector<std::uint32_t>& lines) {
    Findings findings;
    for (const auto line : lines) {
        findings.push_back(location_fault(code, line, 0));
    }
    return findings;
}

TEST(RoleContent, EachRoleAllowsItsStatements) {
    // Statements with a decorator are reported at their class or def line, so the model is 8, not
    // 7, and the rule function 16, not 15. Under "models" only the import and the model pass;
    // under "types" the constant, the alias, the TYPE_CHECKING block and the type class do. The
    // role must match exactly: "model" is not "models", and nothing is checked.
    const std::vector<RoleCase> cases = {
        {"TFR001", "models", {3, 4, 5, 10, 12, 13, 14, 16}},
        {"TFR002", "types", {8, 12, 13, 14, 16}},
        {"TFR003", "constants", {4, 5, 8, 10, 12, 13, 14, 16}},
        {"TFR004", "exceptions", {3, 4, 5, 8, 10, 13, 14, 16}},
        {"TFR001", "model", {}},
        {"TFR001", std::nullopt, {}},
        {"TFR002", "models", {}},
    };
    for (const auto& [code, role, lines] : cases) {
        EXPECT_EQ(testing::findings_in(kModule, {code}, role_context(role)), at_lines(code, lines))
            << code << " " << role.value_or("(none)");
    }
}

TEST(RoleContent, RulesModulesOfTheToolingScope) {
    const auto rules = role_context("rules", {"rules", "checks.py"}, "tooling");
    Findings expected;
    for (const std::uint32_t line : {3, 4, 8, 10, 12, 13, 14}) {
        expected.push_back(role::location_fault(
            "TFR704", line, 0, "rules/ modules may contain only imports and @rule functions"));
    }
    EXPECT_EQ(testing::findings_in(kModule, {"TFR704"}, rules), expected);
    // An __init__.py in the rules folder is exempt.
    EXPECT_TRUE(testing::findings_in(kModule, {"TFR704"},
                                     role_context("rules", {"rules", "__init__.py"}, "tooling"))
                    .empty());
    // The role alone is not enough: here the path has no rules folder and the scope is left at its
    // default, and nothing is reported.
    EXPECT_TRUE(
        testing::findings_in(kModule, {"TFR704"}, role_context("rules", {"checks.py"})).empty());
}

TEST(RoleContent, AModelsModuleOfOnlyADocstringImportsAndModelsIsClean) {
    const char* source = "\"\"\"Models.\"\"\"\nimport os\n@dataclass\nclass A:\n    x: int\n";
    EXPECT_TRUE(testing::findings_in(source, {"TFR001"}, role_context("models")).empty());
    const std::string second = std::string(source) + "'again'\n";
    EXPECT_EQ(testing::findings_in(second, {"TFR001"}, role_context("models")),
              (Findings{location_fault("TFR001", 6, 0)}));
}

TEST(OutsideRole, DeclarationsOutsideTheirRole) {
    const std::vector<RoleCase> cases = {
        {"TFR101", std::nullopt, {8}}, {"TFR101", "types", {8}},
        {"TFR101", "models", {}},      {"TFR102", std::nullopt, {10, 4}},
        {"TFR102", "types", {}},       {"TFR103", std::nullopt, {3}},
        {"TFR103", "constants", {}},   {"TFR104", "helpers", {12}},
        {"TFR104", "exceptions", {}},
    };
    for (const auto& [code, role, lines] : cases) {
        EXPECT_EQ(testing::findings_in(kModule, {code}, role_context(role)), at_lines(code, lines))
            << code << " " << role.value_or("(none)");
    }
}

TEST(OutsideRole, HelpersKeepPrivateTypeDeclarations) {
    const char* source = "class _Row(TypedDict): ...\nclass Row(TypedDict): ...\n";
    // In helpers the leading underscore spares _Row. Without a role both classes are reported.
    EXPECT_EQ(testing::findings_in(source, {"TFR102"}, role_context("helpers")),
              (Findings{location_fault("TFR102", 2, 0)}));
    EXPECT_EQ(testing::findings_in(source, {"TFR102"}, role_context(std::nullopt)),
              (Findings{location_fault("TFR102", 1, 0), location_fault("TFR102", 2, 0)}));
}

TEST(OutsideRole, EveryConstantNameOfAStatement) {
    const char* source = "MAX = 1\nMin = 2\n_X = 3\nA = B = 4\n(C, D) = 5, 6\nÉTÉ = 7\n";
    EXPECT_EQ(testing::findings_in(source, {"TFR103"}, role_context(std::nullopt)),
              (Findings{location_fault("TFR103", 1, 0), location_fault("TFR103", 4, 0),
                        location_fault("TFR103", 4, 0), location_fault("TFR103", 6, 0)}));
}

TEST(OutsideRole, ConstantNamesByUnicodeCase) {
    struct Case {
        std::string name;
        bool constant;
    };
    // A constant needs at least one upper case character, no lower or title case one, and no
    // leading underscore. "123" fails for want of any letter, and "ǅ" because it is title case.
    // "Ⅻ" counts as upper case although it is a numeral, and "ª" counts as lower case, which rules
    // out "X_ª".
    const std::vector<Case> cases = {
        {"MAX_SIZE", true}, {"X1", true},      {"ÉTÉ", true},
        {"Max", false},     {"_LIMIT", false}, {"__all__", false},
        {"", false},        {"_", false},      {"123", false},
        {"ǅ", false},       {"Ⅻ", true},       {"ΣΑ", true},
        {"Σα", false},      {"X_ª", false},    {"A\xF0\x9D\x90\x80", true},
    };
    for (const auto& [name, constant] : cases) {
        EXPECT_EQ(looks_like_constant(name), constant) << name;
    }
}

}  // namespace
}  // namespace tovra::native::rules::role
