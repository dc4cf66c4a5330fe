/*
 * Checks the role rules that look at a file's path, scope and role instead of its source, which is
 * why an empty source is evaluated. Some rules also depend on facts about the project, which the
 * tests supply as recorded answers in the context before evaluating. Repeating a check before and
 * after an answer, a flag or a threshold is set shows what each rule does without it. The last
 * tests cover the test coverage of custom rules and the parsing of declared case counts.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/rules/layer/layer_context.hpp"
#include "native/rules/role/custom_rule_coverage.hpp"

namespace tovra::native::rules::role {
namespace {

using engine::Findings;
using engine::NativeRuleContext;
using testing::answer_true;

// Role, thresholds, recorded answers and the entry flag keep their defaults, so a test must set
// those its rule depends on. `parts` and `path` are independent: nothing here derives one from the
// other.
NativeRuleContext file_at(std::vector<std::string> parts, std::string scope = "root",
                          std::string path = "") {
    NativeRuleContext context;
    context.scope = std::move(scope);
    context.module_parts = std::move(parts);
    context.path = std::move(path);
    return context;
}

// One code per call keeps findings of other rules out of the comparison.
Findings findings(std::string code, const NativeRuleContext& context) {
    return testing::findings_with_plane("", {std::move(code)}, context);
}

// A finding about the file as a whole, without position.
Findings reported(std::string code, std::string message) {
    return {engine::message_fault(code, std::move(message), 0, 0)};
}

TEST(RolePathRules, FileAndFolderNames) {
    struct Case {
        std::string code;
        std::vector<std::string> parts;
        std::string scope;
        Findings expected;
    };
    // Rows for one code stand together, and the silent ones mark where the rule ends. For TFR303,
    // models.py below the folder _helpers is reported, but helpers.py is not, and a first part
    // "_helpers.py" is not that folder. For TFR305, a role folder such as models or main on the
    // way makes deeper nesting acceptable, and a chain of several plain folders still gives a
    // single finding.
    const std::vector<Case> cases = {
        {"TFR201", {"billing", "misc.py"}, "root", reported("TFR201", "misc.py hides the module's purpose")},
        {"TFR201", {"unit", "misc.py"}, "test", {}},
        {"TFR201", {}, "root", {}},
        {"TFR202", {"tool", "helpers.py"}, "tooling", reported("TFR202", "use an _helpers/ package")},
        {"TFR203", {"billing", "classes.py"}, "root", reported("TFR203", "use a classes/ package")},
        {"TFR303", {"billing", "_helpers", "models.py"}, "root",
         reported("TFR303", "reserved role filename 'models.py' cannot be nested beneath _helpers/")},
        {"TFR303", {"billing", "_helpers", "helpers.py"}, "root", {}},
        {"TFR303", {"_helpers.py", "models.py"}, "root", {}},
        {"TFR502", {"billing", "_helpers", "main.py"}, "root",
         reported("TFR502", "_helpers/ packages must not contain main.py orchestration")},
        {"TFR502", {"billing", "main.py"}, "root", {}},
        {"TFR307", {"billing", "invoice.py"}, "root",
         reported("TFR307", "top-level domains must not contain ad hoc direct modules")},
        {"TFR307", {"billing", "models.py"}, "root", {}},
        {"TFR307", {"billing", "invoice.py"}, "tooling", {}},
        {"TFR304", {"billing", "invoice.py"}, "root", {}},
        {"TFR304", {"billing", "ledger", "invoice.py"}, "root",
         reported("TFR304", "nested packages must move support code under _helpers/")},
        {"TFR304", {"billing", "_helpers", "invoice.py"}, "root", {}},
        {"TFR304", {"billing", "ledger", "models.py"}, "root", {}},
        {"TFR305", {"app", "billing", "ledger", "audit", "x.py"}, "root",
         reported("TFR305", "nested packages must use explicit role boundaries")},
        {"TFR305", {"app", "billing", "models", "ledger", "x.py"}, "root", {}},
        {"TFR305", {"app", "billing", "ledger", "x.py"}, "root",
         reported("TFR305", "nested packages must use explicit role boundaries")},
        {"TFR305", {"app", "billing", "x.py"}, "root", {}},
        {"TFR305", {"app", "main", "ledger", "audit", "x.py"}, "root", {}},
    };
    for (const auto& c : cases) {
        // Scope is not printed on failure, so rows that share code and parts differ only by their
        // position in the table.
        EXPECT_EQ(findings(c.code, file_at(c.parts, c.scope)), c.expected)
            << c.code << " " << ::testing::PrintToString(c.parts);
    }
}

TEST(RolePathRules, RuleModulesNamedAfterRuleCodes) {
    // Matching ignores case and an optional .py ending: "tfa001.py" and "tfa001" both repeat a
    // code. Further words, a missing digit or another ending such as .pyc make the name
    // acceptable.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"tfa001.py", true}, {"x12.py", true}, {"TFL105.py", true}, {"tfa001", true},
        {"tfa001_imports.py", false}, {"tfa01.py", false}, {"x.py", false}, {"x12.pyc", false}};
    const Findings finding =
        reported("TFR706", "rule module filenames must describe their policy, not repeat a rule code");
    for (const auto& [name, reported_name] : cases) {
        auto context = file_at({"rules", name});
        context.role = "rules";
        EXPECT_EQ(findings("TFR706", context), reported_name ? finding : Findings{}) << name;
        // The same name is accepted outside the role "rules", so the rule depends on the role as
        // well as the filename.
        context.role = "main";
        EXPECT_EQ(findings("TFR706", context), Findings{}) << name;
    }
}

TEST(RolePathRules, GenericOwnerFoldersThatAnchorPackages) {
    auto context = file_at({"app", "utils", "common", "x.py"}, "root", "src/app/utils/common/x.py");
    // An unrecorded answer counts as no: the rule does not report a folder until it is known to
    // anchor a package.
    EXPECT_EQ(findings("TFR204", context), Findings{}) << "unanswered";
    // The inner folder is answered first on purpose of the comparison below, where utils/ still
    // precedes common/: findings follow the path from the outside in, not the order of the
    // answers.
    answer_true(context, "package_anchor", "src/app/utils/common", context.path);
    answer_true(context, "package_anchor", "src/app/utils", context.path);
    EXPECT_EQ(findings("TFR204", context),
              (Findings{engine::message_fault(
                            "TFR204",
                            "utils/ does not identify an owner; name the business or technical capability",
                            0, 0),
                        engine::message_fault(
                            "TFR204",
                            "common/ does not identify an owner; name the business or technical capability",
                            0, 0)}));
    // Here the generic name belongs to the file and not to a folder, so even a positive answer for
    // that path gives no finding.
    auto file_named_utils = file_at({"app", "utils.py"}, "root", "src/app/utils.py");
    answer_true(file_named_utils, "package_anchor", "src/app/utils.py", file_named_utils.path);
    EXPECT_EQ(findings("TFR204", file_named_utils), Findings{});
}

TEST(RolePathRules, EntryModulesShadowedByPackages) {
    auto context = file_at({"app", "main", "run.py"}, "root", "src/app/main/run.py");
    // The answer describes a directory with the module's own name minus .py, beside run.py.
    answer_true(context, "is_dir", "src/app/main/run");
    EXPECT_EQ(findings("TFR405", context), Findings{});
    // The collision was already recorded above; only this flag changes between the two checks.
    context.entry_rules_enabled = true;
    EXPECT_EQ(findings("TFR405", context), reported("TFR405", "main entry name collides with package"));
}

TEST(RolePathRules, ToolPackageLayout) {
    EXPECT_EQ(findings("TFR705", file_at({"lint", "__init__.py"}, "tooling", "tools/lint/__init__.py")),
              Findings{});
    // cli.py is not a role file, and its path alone settles that, so no recorded answer is needed.
    EXPECT_EQ(findings("TFR705", file_at({"lint", "cli.py"}, "tooling", "tools/lint/cli.py")),
              reported("TFR705", "tool packages may contain only role files and role directories"));
    auto nested = file_at({"lint", "checks", "x.py"}, "tooling", "tools/lint/checks/x.py");
    EXPECT_EQ(findings("TFR705", nested), Findings{}) << "unanswered";
    // A child folder, unlike a direct file, is judged only once it is known to anchor a package.
    // The finding then names the folder checks/ and not the file x.py.
    answer_true(nested, "package_anchor", "tools/lint/checks", nested.path);
    EXPECT_EQ(findings("TFR705", nested),
              reported("TFR705", "tool package child 'checks/' is not an approved role"));
    EXPECT_EQ(findings("TFR705", file_at({"lint", "cli.py"}, "root")), Findings{});
}

TEST(RolePathRules, CustomRuleCoverage) {
    auto context = file_at({"x.py"});
    // Each rule carries its own path, line and column, and findings point there instead of at
    // x.py, the file being evaluated.
    context.custom_rules = {{"X1", {"", ""}, "rules/x1.py", 4, 2}, {"X2", {"", ""}, "rules/x2.py", 9, 0}};
    // Letting the query build its key keeps the recorded answers under the same key that the rule
    // looks up.
    const std::string key = engine::NativeProjectQuery{"custom_rule_coverage", "", ""}.key();
    using namespace std::string_literals;
    // An answer holds a code, a count and a flag for dynamic counts, separated by NUL bytes. The
    // `s` suffix keeps text after a NUL, which a plain C string would cut off. Splitting the
    // literals keeps "\0" apart from a following digit, since "\02" would be read as one octal
    // escape.
    context.observations[key] = {"X1\0"s "2\0"s "true", "X1\0"s "9\0"s "false", "X2\0"s "3\0"s "false"};
    EXPECT_EQ(findings("TFR707", context), Findings{}) << "no minimum";
    // X1 is reported because its first answer is marked dynamic; its later count of 9 does not
    // help. X2 has exactly 3 cases, which meets the minimum.
    context.thresholds["min_custom_rule_test_cases"] = 3;
    const Findings dynamic = {engine::NativeFaultRow{
        "TFR707",
        "custom rule X1 has associated tests with dynamically determined case counts; the "
        "configured minimum of 3 cannot be statically proven",
        std::nullopt, "rules/x1.py", 4, 2}};
    EXPECT_EQ(findings("TFR707", context), dynamic) << "the first answer of X1 counts";
    // Missing answers count as zero static cases, so both rules are now reported, in the order in
    // which they are listed.
    context.observations.clear();
    EXPECT_EQ(findings("TFR707", context),
              (Findings{engine::NativeFaultRow{"TFR707",
                                               "custom rule X1 has 0 statically declared test "
                                               "cases; at least 3 is required",
                                               std::nullopt, "rules/x1.py", 4, 2},
                        engine::NativeFaultRow{"TFR707",
                                               "custom rule X2 has 0 statically declared test "
                                               "cases; at least 3 is required",
                                               std::nullopt, "rules/x2.py", 9, 0}}));
}

TEST(RolePathRules, DeclaredCaseCounts) {
    // Digits with at most one leading plus are read, up to 4294967295, the largest 32-bit value.
    // Anything else, including a number one larger, a sign of minus or a leading space, gives 0
    // instead of an error.
    const std::vector<std::pair<std::string, std::uint32_t>> cases = {
        {"12", 12}, {"+7", 7}, {"4294967295", 4294967295U}, {"4294967296", 0}, {"-1", 0},
        {"", 0},    {"+", 0},  {"++1", 0},                  {"1.5", 0},        {" 3", 0}};
    for (const auto& [text, count] : cases) {
        EXPECT_EQ(declared_case_count(text), count) << text;
    }
}

}  // namespace
}  // namespace tovra::native::rules::role
