/*
 * Runs the eight layout codes over small test contexts and compares the whole list of findings
 * with the expected one. Each test sets what the rules read: the path parts of the test file, the
 * configured roots, the test scopes and the answers to "exists" questions. The contexts come from
 * test_context, layout_findings evaluates them, and reported builds the single finding most cases
 * expect. In the matrix, answers must be in the context before it is evaluated, and a second pass
 * with further answers shows which issues depend on them.
 */
#include "native/rules/suites/test_layout.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/rules/layer/layer_context.hpp"
#include "native/questions/plan_project_queries.hpp"
#include "native/rules/suites/test_context.hpp"
#include "native/rules/suites/test_findings.hpp"

namespace tovra::native::rules::suites {
namespace {

using engine::ConfiguredRoot;
using engine::Findings;
using engine::NativeRuleContext;
using testing::test_context;

const std::vector<std::string> kLayoutCodes = {"TFT001", "TFT002", "TFT003", "TFT004",
                                               "TFT005", "TFT006", "TFT007", "TFT008"};

// Most cases are decided by the context and leave the source at its default; only the
// scenario_models test passes Python text.
Findings layout_findings(const NativeRuleContext& context, std::string_view source = "") {
    return testing::findings_with_plane(source, kLayoutCodes, context);
}

// Wraps exactly one fault, so comparing against it also asserts that none of the other codes
// reported anything.
Findings reported(std::string code, std::string message) {
    return {path_fault(code, std::move(message))};
}

// The expected findings carry these texts, so rewording a message in the rules means changing it
// here too. TFT004 goes with two of them: kNoArea when the path stops at the runtime root itself
// (unit/src/app), kNoPackageOrArea when it stops at a parent folder of that root (unit/src).
const char* kNoArea = "runtime tests must include an area beneath the configured source root";
const char* kNoPackageOrArea = "runtime tests must mirror a configured package and area";
const char* kNoPackage = "runtime tests must mirror a configured source package";
const char* kNoRoot = "test directories must mirror a configured runtime or tooling root";
const char* kMissingArea = "runtime tests must mirror a real configured source package area";
const char* kNoToolingArea = "tooling tests must include an area beneath the configured tooling root";
const char* kMissingToolingArea = "tooling tests must mirror a real configured tooling area";
const char* kTooShallow = "test directories must live under <configured-tests>/<scope>/...";

struct LayoutCase {
    std::string name;
    // Pairs of root kind and folder. The order matters: among roots of equal depth the later one
    // decides.
    std::vector<ConfiguredRoot> roots;
    // The test file's path split into segments: the scope first, then the mirrored folders, and
    // the file name last.
    std::vector<std::string> parts;
    std::vector<std::string> existing;  // folders that the "exists" answers know
    Findings expected;
};

// Every layout outcome, each code asked at once: a file has at most one layout issue, and only
// the code of that issue reports it.
TEST(TestLayout, LayoutMatrix) {
    // The runtime root has two segments so that a path can stop at its parent, src, or branch off
    // to a sibling, src/other. The first gives TFT004, the second TFT005.
    const std::vector<ConfiguredRoot> app = {{"root", "src/app"}, {"tooling", "tools"}};
    // The roots overlap: app/core/ledger lies beneath both. The case whose area is missing lists
    // app/core as existing; if the root app decided, core would be its area and nothing would be
    // reported, so TFT006 proves that app/core decided.
    const std::vector<ConfiguredRoot> nested = {{"root", "app/core"}, {"root", "app"}};
    // When the path lies in no root, the runtime roots are tried in order. For unit/x/y, the root
    // x/y/z has the parents x/y, where the path stops, so TFT004 follows; the root x/q has the
    // parent x, but y is not q, so TFT005 follows. The root app has no parent segments to differ
    // from, which is why unit/lib gives TFT005 there and not TFT003.
    const std::vector<LayoutCase> cases = {
        {"one folder", app, {"unit", "test_x.py"}, {}, reported("TFT001", kTooShallow)},
        {"no folder", app, {"test_x.py"}, {}, reported("TFT001", kTooShallow)},
        {"no module parts", app, {}, {}, reported("TFT001", kTooShallow)},
        {"unconfigured scope", app, {"e2e", "src", "app", "billing", "test_x.py"}, {},
         reported("TFT002", "test scope must be unit, or integration")},
        {"mirrored area, missing", app, {"unit", "src", "app", "billing", "test_x.py"}, {},
         reported("TFT006", kMissingArea)},
        {"mirrored area, other folder exists", app, {"unit", "src", "app", "billing", "test_x.py"},
         {"src/app", "src/app/orders"}, reported("TFT006", kMissingArea)},
        {"mirrored area, exists", app, {"unit", "src", "app", "billing", "deep", "test_x.py"},
         {"src/app/billing"}, {}},
        {"runtime root without area", app, {"unit", "src", "app", "test_x.py"}, {},
         reported("TFT004", kNoArea)},
        {"other runtime package", app, {"unit", "src", "other", "billing", "test_x.py"}, {},
         reported("TFT005", kNoPackage)},
        {"parent folder of the root only", app, {"unit", "src", "test_x.py"}, {},
         reported("TFT004", kNoPackageOrArea)},
        {"no root at all", app, {"unit", "lib", "test_x.py"}, {}, reported("TFT003", kNoRoot)},
        {"tooling area, missing", app, {"unit", "tools", "lint", "test_x.py"}, {},
         reported("TFT008", kMissingToolingArea)},
        {"tooling area, exists", app, {"unit", "tools", "lint", "test_x.py"}, {"tools/lint"}, {}},
        {"tooling root without area", app, {"unit", "tools", "test_x.py"}, {},
         reported("TFT007", kNoToolingArea)},
        {"deepest root decides", nested, {"unit", "app", "core", "ledger", "test_x.py"},
         {"app/core/ledger"}, {}},
        {"deepest root decides, its area missing", nested,
         {"unit", "app", "core", "ledger", "test_x.py"}, {"app/core"},
         reported("TFT006", kMissingArea)},
        {"shallower root still serves its own areas", nested,
         {"unit", "app", "billing", "test_x.py"}, {"app/billing"}, {}},
        {"runtime __root__ area", {{"root", "app"}}, {"unit", "app", "__root__", "test_x.py"}, {},
         {}},
        {"tooling __root__ area is an area", {{"tooling", "app"}},
         {"unit", "app", "__root__", "test_x.py"}, {}, reported("TFT008", kMissingToolingArea)},
        {"equal depth: the later root", {{"root", "app"}, {"tooling", "app"}},
         {"unit", "app", "area", "test_x.py"}, {}, reported("TFT008", kMissingToolingArea)},
        {"equal depth: the later root, reversed", {{"tooling", "app"}, {"root", "app"}},
         {"unit", "app", "area", "test_x.py"}, {}, reported("TFT006", kMissingArea)},
        {"one-segment runtime root elsewhere", {{"root", "app"}}, {"unit", "lib", "test_x.py"}, {},
         reported("TFT005", kNoPackage)},
        {"only tooling roots", {{"tooling", "tools"}, {"other", "lib"}},
         {"unit", "lib", "x", "test_x.py"}, {}, reported("TFT003", kNoRoot)},
        {"no roots", {}, {"unit", "lib", "test_x.py"}, {}, reported("TFT003", kNoRoot)},
        {"the first runtime root whose parents match decides",
         {{"root", "x/y/z"}, {"root", "x/q"}}, {"unit", "x", "y", "test_x.py"}, {},
         reported("TFT004", kNoPackageOrArea)},
        {"the first runtime root whose parents match decides, reversed",
         {{"root", "x/q"}, {"root", "x/y/z"}}, {"unit", "x", "y", "test_x.py"}, {},
         reported("TFT005", kNoPackage)},
        {"runtime roots deeper than the folders are passed over",
         {{"root", "x/y/z/w"}, {"root", "other/q"}}, {"unit", "x", "y", "test_x.py"}, {},
         reported("TFT003", kNoRoot)},
        {"package initialiser", app, {"unit", "__init__.py"}, {}, {}},
        {"conftest", app, {"unit", "lib", "conftest.py"}, {}, {}},
    };
    for (const auto& c : cases) {
        NativeRuleContext context = test_context(c.parts);
        context.configured_roots = c.roots;
        // A folder that is not listed gets no answer at all, and the expected findings treat that
        // as a missing area.
        for (const auto& folder : c.existing) {
            testing::answer_true(context, "exists", folder);
        }
        EXPECT_EQ(layout_findings(context), c.expected) << c.name;

        // Answering every planned question "true" leaves only the issues that need no answer.
        NativeRuleContext answered = context;
        // The questions are planned from the unchanged context while the answers go into the copy,
        // so the writes cannot influence the planning. A question already answered above is
        // overwritten with the same "true".
        for (const auto& question :
             native::questions::plan_project_queries(testing::parsed(""), kLayoutCodes, context)) {
            answered.observations[question.key()] = {"true"};
        }
        // TFT006 and TFT008 say that a mirrored folder does not exist, so a "true" answer removes
        // them: unit/src/app/billing goes from TFT006 to no finding, while unit/src/other/billing
        // keeps TFT005. The check for empty must come first, because front() needs an element.
        const bool needs_answer = !c.expected.empty() && (c.expected.front().code == "TFT006" ||
                                                          c.expected.front().code == "TFT008");
        EXPECT_EQ(layout_findings(answered), needs_answer ? Findings{} : c.expected) << c.name;
    }
}

TEST(TestLayout, ScopeMessages) {
    // The comma before "or" stays even with two scopes, and an empty list gets a general sentence
    // because there is no name to put in.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "test scope must be one of the configured test scopes"},
        {{"unit"}, "test scope must be unit"},
        {{"unit", "integration"}, "test scope must be unit, or integration"},
        {{"unit", "integration", "e2e"}, "test scope must be unit, integration, or e2e"},
    };
    for (const auto& [scopes, message] : cases) {
        EXPECT_EQ(scope_message(scopes), message);
        // The scope smoke is in none of the lists, so each case must report TFT002, the one with
        // no scopes included.
        NativeRuleContext context = test_context({"smoke", "src", "app", "x", "test_x.py"});
        context.test_scopes = scopes;
        EXPECT_EQ(layout_findings(context), reported("TFT002", message));
    }
}

TEST(TestLayout, ScenarioModelsHoldOnlyDeclarations) {
    const char* source =
        "\"\"\"Shared scenarios.\"\"\"\n"
        "import dataclasses\n"
        "from x import y\n"
        "@dataclasses.dataclass\n"
        "class Scenario:\n"
        "    name: str\n"
        "def build():\n"
        "    pass\n"
        "LIMIT = 3\n"
        "class Plain:\n"
        "    pass\n";
    // A single folder would be a TFT001 layout issue anywhere else.
    const NativeRuleContext context = test_context({"unit", "scenario_models.py"});
    EXPECT_EQ(layout_findings(context, source),
              (Findings{engine::location_fault("TFT001", 7, 0), engine::location_fault("TFT001", 9, 0),
                        engine::location_fault("TFT001", 10, 0)}));
    // Its other layout codes are checked as for any file.
    NativeRuleContext elsewhere = test_context({"e2e", "x", "scenario_models.py"});
    // The source holds just an import and the path has two folders, so TFT001 has nothing to
    // report and the unconfigured scope e2e stands alone.
    EXPECT_EQ(layout_findings(elsewhere, "import x\n"),
              reported("TFT002", "test scope must be unit, or integration"));
}

TEST(TestLayout, OnlyInTheTestScope) {
    // The matrix expects TFT001 for this same path, so the empty results below can only come from
    // the changed scope.
    NativeRuleContext context = test_context({"unit", "test_x.py"});
    context.scope = "root";
    EXPECT_EQ(layout_findings(context), Findings{});
    // The plural is not accepted as the test scope either.
    context.scope = "tests";
    EXPECT_EQ(layout_findings(context), Findings{});
}

}  // namespace
}  // namespace tovra::native::rules::suites
