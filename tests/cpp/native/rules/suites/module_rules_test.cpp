/*
 * Checks the rules that judge a test module as a whole: its imports, helpers, constants, case
 * types, file name and neighbouring types module. The helpers build a context for a file name or
 * path, run one rule over a Python source and compare the findings, order included. Which rules
 * apply depends on the kind of file, so most tests keep the source fixed and change the name or
 * the path. Facts about neighbouring files reach the rules as observations in the context.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/rules/layer/layer_context.hpp"
#include "native/rules/suites/test_context.hpp"
#include "native/rules/suites/test_findings.hpp"

namespace tovra::native::rules::suites {
namespace {

using engine::Findings;
using engine::NativeRuleContext;
using testing::test_context;

// Builds expected findings without a message, in the order of the given positions. That order has
// to match the order in which the rule reports.
Findings at(std::string code, std::vector<std::pair<std::uint32_t, std::uint32_t>> positions) {
    Findings findings;
    for (const auto& [line, column] : positions) {
        findings.push_back(engine::location_fault(code, line, column));
    }
    return findings;
}

Findings findings(std::string_view source, std::string code, const NativeRuleContext& context) {
    return testing::findings_with_plane(source, {std::move(code)}, context);
}

// The resulting path is "tests/unit/src/app/billing/" followed by the name, in scope "test".
NativeRuleContext file_named(std::string name) {
    return test_context({"unit", "src", "app", "billing", std::move(name)});
}

// A module that every rule of this family reports something in, given the right file.
const char* const kEverything =
    "from . import a\n"                           // 1
    "import dataclasses\n"                        // 2
    "_EARLY = 1\n"                                // 3
    "def helper(x):\n"                            // 4
    "    if x:\n"                                 // 5
    "        return [i for j in x for i in j]\n"  // 6
    "    return 2\n"                              // 7
    "def test_a(y):\n"                            // 8
    "    assert (1 if y else 2)\n"                // 9
    "    from ..b import c\n"                     // 10
    "_LATE = 2\n"                                 // 11
    "LATE = 3\n"                                  // 12
    "@dataclasses.dataclass\n"                    // 13
    "class Case:\n"                               // 14
    "    expectedtotal: int\n"                    // 15
    "async def test_b():\n"                       // 16
    "    if False:\n"                             // 17
    "        pass\n";                             // 18

struct KindCase {
    std::string code;
    std::string file;
    Findings expected;
};

// What each module rule reports in each kind of test file.
TEST(TestModuleRules, ReportsByFileKind) {
    const Findings relative = at("TFT102", {{1, 0}, {10, 4}});
    const Findings comprehension = at("TFT106", {{6, 15}});
    // Several rows depend on small differences in the source. TFT103 reports helper but not
    // test_a. TFT105 reports _LATE, which follows the functions, but neither _EARLY, which
    // precedes them, nor the public LATE. Case is reported by both TFT201 and TFT202: it has no
    // description, and expectedtotal lacks the underscore of an expected_ field. Findings about
    // the file itself are path faults and have no position.
    const std::vector<KindCase> cases = {
        {"TFT101", "__init__.py", {path_fault("TFT101", "__init__.py must be empty or docstring-only")}},
        {"TFT101", "test_x.py", {}},
        {"TFT102", "test_x.py", relative},
        {"TFT102", "conftest.py", relative},
        {"TFT102", "__init__.py", relative},
        {"TFT103", "test_x.py", at("TFT103", {{4, 0}})},
        {"TFT103", "scenario_models.py", at("TFT103", {{4, 0}})},
        {"TFT103", "helpers.py", {}},
        {"TFT103", "_test_helpers.py", {}},
        // Helper modules: every conditional of top-level functions and classes.
        {"TFT104", "helpers.py", at("TFT104", {{5, 4}, {9, 12}, {17, 4}})},
        {"TFT104", "_test_helpers.py", at("TFT104", {{5, 4}, {9, 12}, {17, 4}})},
        // Ordinary test files: those of the test functions only, plain ones first.
        {"TFT104", "test_x.py", at("TFT104", {{9, 12}, {17, 4}})},
        {"TFT104", "conftest.py", {}},
        {"TFT105", "test_x.py", at("TFT105", {{11, 0}})},
        {"TFT105", "_test_types.py", {}},
        {"TFT106", "test_x.py", comprehension},
        {"TFT106", "helpers.py", comprehension},
        {"TFT201", "_test_types.py", at("TFT201", {{14, 0}})},
        {"TFT201", "test_x.py", {}},
        {"TFT202", "_test_types.py", at("TFT202", {{14, 0}})},
        {"TFT202", "helpers.py", {}},
        {"TFT301", "check_x.py", {path_fault("TFT301")}},
        {"TFT301", "scenario_models.py", {path_fault("TFT301")}},
        {"TFT301", "test_x.py", {}},
        {"TFT301", "_test_helpers.py", {}},
        {"TFT301", "conftest.py", {}},
    };
    // The source never changes, so a difference between two rows of one code comes from the file
    // name alone.
    for (const auto& c : cases) {
        EXPECT_EQ(findings(kEverything, c.code, file_named(c.file)), c.expected)
            << c.code << " in " << c.file;
    }
}

TEST(TestModuleRules, NothingOutsideTheTestScope) {
    std::vector<std::string> codes;
    for (const char* code : {"TFT001", "TFT101", "TFT102", "TFT103", "TFT104", "TFT105", "TFT106",
                             "TFT201", "TFT202", "TFT203", "TFT204", "TFT301", "TFT302", "TFT401",
                             "TFT999"}) {
        codes.emplace_back(code);
    }
    // "unit" is one of the configured test scopes, but as the context's scope it counts for
    // nothing here: the rules want "test".
    for (const char* scope : {"root", "tooling", "unit", ""}) {
        for (const char* file : {"__init__.py", "_test_types.py", "check_x.py"}) {
            NativeRuleContext context = file_named(file);
            // This replaces the scope "test" that file_named has set. With it, each of these three
            // files would have findings for some of the codes.
            context.scope = scope;
            EXPECT_EQ(testing::findings_with_plane(kEverything, codes, context), Findings{})
                << scope << " " << file;
        }
    }
}

TEST(TestModuleRules, PackageInitialisers) {
    const NativeRuleContext context = file_named("__init__.py");
    // An empty file and one with just a docstring pass; a single import is enough for a finding.
    EXPECT_EQ(findings("", "TFT101", context), Findings{});
    EXPECT_EQ(findings("\"\"\"Billing tests.\"\"\"\n", "TFT101", context), Findings{});
    EXPECT_EQ(findings("import x\n", "TFT101", context),
              Findings{path_fault("TFT101", "__init__.py must be empty or docstring-only")});
}

TEST(TestModuleRules, DescribedCaseTypesWithExpectations) {
    const char* source =
        "from dataclasses import dataclass\n"
        "@dataclass(frozen=True)\n"
        "class Good:\n"
        "    description: str\n"
        "    expected_total: int\n"
        "@dataclass\n"
        "class Bare:\n"
        "    total: int\n"
        "class NotADataclass:\n"
        "    total: int\n";
    const NativeRuleContext context = file_named("_test_types.py");
    EXPECT_EQ(findings(source, "TFT201", context), at("TFT201", {{7, 0}}));
    EXPECT_EQ(findings(source, "TFT202", context), at("TFT202", {{7, 0}}));
}

TEST(TestModuleRules, ForeignTestTypesImports) {
    // Just the first two imports can be reported. The others are passed over for their form: a
    // relative import, a bare module name, test_types without the leading underscore, a plain
    // import statement and an import inside a function.
    const char* source =
        "from tests.unit.orders._test_types import A\n"    // another folder's types
        "from tests.unit.billing._test_types import B\n"   // the sibling
        "from ._test_types import C\n"                     // relative: never matched
        "from _test_types import D\n"
        "from tests.unit.orders.test_types import E\n"
        "import tests.unit.orders._test_types\n"
        "def f():\n"
        "    from tests.unit.orders._test_types import F\n";
    // The module parts stay the same while the path changes, so the differing results below show
    // that the rule takes the file's folder from the path.
    const auto context = [](std::string path) {
        NativeRuleContext c = test_context({"unit", "billing", "test_x.py"});
        c.path = std::move(path);
        return c;
    };
    EXPECT_EQ(findings(source, "TFT203", context("tests/unit/billing/test_x.py")),
              at("TFT203", {{1, 0}}));
    EXPECT_EQ(findings(source, "TFT203", context("tests/unit/orders/test_x.py")),
              at("TFT203", {{2, 0}}));
    // A path without a folder has no sibling under tests/unit, so both imports are foreign.
    EXPECT_EQ(findings(source, "TFT203", context("test_x.py")), at("TFT203", {{1, 0}, {2, 0}}));
    EXPECT_EQ(findings(source, "TFT203", context("tests/unit/billing/helpers.py")), Findings{});
}

TEST(TestModuleRules, MissingTestTypesModule) {
    struct Case {
        std::string path;
        std::string asked;  // the sibling whose answer is given
        std::vector<std::string> answer;
        Findings expected;
    };
    const Findings missing = {path_fault("TFT204")};
    // A single answer of exactly "true" means the sibling exists. "false", a doubled "true",
    // "True", an answer about another folder and no answer at all each count as missing. The last
    // two rows have no answer either, yet stay silent because those kinds of file need no types
    // module beside them.
    const std::vector<Case> cases = {
        {"tests/unit/billing/test_x.py", "tests/unit/billing/_test_types.py", {"true"}, {}},
        {"tests/unit/billing/test_x.py", "tests/unit/billing/_test_types.py", {"false"}, missing},
        {"tests/unit/billing/test_x.py", "tests/unit/billing/_test_types.py", {"true", "true"},
         missing},
        {"tests/unit/billing/test_x.py", "tests/unit/billing/_test_types.py", {"True"}, missing},
        {"tests/unit/billing/test_x.py", "tests/unit/orders/_test_types.py", {"true"}, missing},
        {"tests/unit/billing/test_x.py", "", {}, missing},
        // A file without a folder in its path: the neighbour has no leading "/".
        {"test_x.py", "_test_types.py", {"true"}, {}},
        {"test_x.py", "/_test_types.py", {"true"}, missing},
        {"tests/unit/billing/conftest.py", "", {}, {}},
        {"tests/unit/billing/_test_types.py", "", {}, {}},
    };
    for (const auto& c : cases) {
        NativeRuleContext context = test_context({"unit", "billing", "test_x.py"});
        context.path = c.path;
        // An empty name stores nothing, which leaves the question unanswered instead of giving it
        // an empty answer.
        if (!c.asked.empty()) {
            context.observations[engine::NativeProjectQuery{"is_file", c.asked, ""}.key()] =
                c.answer;
        }
        // The Python source is empty, so the result depends on the path and the stored answer
        // alone.
        EXPECT_EQ(findings("", "TFT204", context), c.expected) << c.path << " " << c.asked;
    }
}

}  // namespace
}  // namespace tovra::native::rules::suites
