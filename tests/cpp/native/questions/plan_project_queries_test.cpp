/*
 * Checks which questions about the project tree a set of rule codes asks for one Python source and
 * its context. Each test builds a context by hand, plans the questions and compares the whole
 * list, so order and repeats count as much as content. The tests create no files: the paths are
 * only texts put together from the context. Most tests of layout and role codes pass an empty
 * source, because their questions come from the context alone.
 */
#include "native/questions/plan_project_queries.hpp"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/rules/suites/test_files.hpp"
#include "native/rules/support/programs.hpp"

namespace tovra::native::rules::engine {

// How GoogleTest shows a question in a failure message.
inline void PrintTo(const NativeProjectQuery& query, std::ostream* out) {
    *out << "(" << query.operation << ", " << query.path << ", " << query.argument << ")";
}

}  // namespace tovra::native::rules::engine

namespace tovra::native::questions {
namespace {

using rules::engine::NativeProjectQuery;
using rules::engine::NativeRuleContext;
using Questions = std::vector<NativeProjectQuery>;

// Parses the source anew for each call, so the cases share only the context they pass in.
Questions plan(std::string_view source, std::vector<std::string> codes,
               const NativeRuleContext& context) {
    return plan_project_queries(rules::testing::parsed(source), codes, context);
}

// A context in scope "root" of package "pkg". The path stays empty, so tests whose questions are
// built from the file's own path must set it themselves. The default root has a parent folder,
// src, which shows up in the expected paths.
NativeRuleContext runtime_file(std::vector<std::string> parts, std::string root = "src/pkg") {
    NativeRuleContext context;
    context.scope = "root";
    context.package = "pkg";
    context.module_parts = std::move(parts);
    context.configured_roots = {{"root", std::move(root)}};
    return context;
}

// The metrics switch is on, so the empty plan is due to the codes and not to the context. A code
// without questions, or an unknown one, is passed over without an error.
TEST(PlanProjectQueries, NoCodesAskNothing) {
    auto context = runtime_file({"billing", "service.py"});
    context.main_metrics_enabled = true;
    EXPECT_EQ(plan("import pkg.shipping\n", {}, context), Questions{});
    EXPECT_EQ(plan("import pkg.shipping\n", {"TFH001", "XYZ"}, context), Questions{});
}

// Only discarded calls of imported functions are asked about: own() is defined in the module
// itself and gives no question. The alias is resolved, so audit.record() asks about pkg.audit,
// with the function name as the argument.
TEST(PlanProjectQueries, DiscardedCallsOfImportedFunctions) {
    const char* source =
        "from pkg.store import save\n"
        "import pkg.audit as audit\n"
        "def own():\n    pass\n"
        "def run():\n    save()\n    own()\n    audit.record()\n";
    auto context = runtime_file({"billing", "service.py"});
    EXPECT_EQ(plan(source, {"TFS101"}, context), Questions{}) << "main metrics disabled";
    context.main_metrics_enabled = true;
    EXPECT_EQ(plan(source, {"TFS101"}, context),
              (Questions{{"module_function", "pkg.store", "save"},
                         {"module_function", "pkg.audit", "record"}}));
}

// The contexts here belong to pkg/sub/mod.py, which decides how relative imports resolve: in "from
// ..a import b" one dot is pkg.sub and two dots are pkg, so the question is about src/pkg/a.
TEST(PlanProjectQueries, ImportPackagesAndPrivateMainModules) {
    struct Case {
        std::string source;
        std::vector<std::string> codes;
        Questions expected;
    };
    // A private name is asked about only when it has a single leading underscore and comes from
    // pkg.main itself: __helper and pkg.models.main give nothing. In the import of two modules,
    // other.thing lies outside the package and is left out.
    const std::vector<Case> cases = {
        {"from pkg.main import _helper\n", {"TFL104"},
         {{"is_file", "src/pkg/main/_helper.py", ""}}},
        {"from pkg.main import __helper\n", {"TFL104"}, {}},
        {"from pkg.models.main import _x\n", {"TFL104"}, {}},
        {"from . import x\n", {"TFL101", "TFL102", "TFL104"}, {}},
        {"import pkg.shipping, other.thing\n", {"TFL102"},
         {{"exists", "src/pkg/shipping/__init__.py", ""}}},
        {"from ..a import b\n", {"TFL101"}, {{"exists", "src/pkg/a/__init__.py", ""}}},
        // The package questions of every import come before the main-entry questions.
        {"from pkg.main import _helper\nimport pkg.shipping\n", {"TFL104", "TFL101"},
         {{"exists", "src/pkg/main/__init__.py", ""},
          {"exists", "src/pkg/shipping/__init__.py", ""},
          {"is_file", "src/pkg/main/_helper.py", ""}}},
        // Asked twice, listed once where first asked.
        {"import pkg.shipping\nimport pkg.shipping\n", {"TFL101", "TFL102"},
         {{"exists", "src/pkg/shipping/__init__.py", ""}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plan(c.source, c.codes, runtime_file({"sub", "mod.py"})), c.expected) << c.source;
    }
}

// The root "pkg" has no parent folder, so the paths must start with "pkg/", without a leading
// slash or dot.
TEST(PlanProjectQueries, RootWithoutParentGivesRelativePaths) {
    const auto context = runtime_file({"billing", "service.py"}, "pkg");
    // pkg/main is expected before pkg/shipping although the source imports shipping first: the
    // package questions do not follow the order of the import lines.
    EXPECT_EQ(plan("import pkg.shipping\nfrom pkg.main import _run\n", {"TFL101", "TFL104"}, context),
              (Questions{{"exists", "pkg/main/__init__.py", ""},
                         {"exists", "pkg/shipping/__init__.py", ""},
                         {"is_file", "pkg/main/_run.py", ""}}));
}

// The path and the module parts are given apart, because the parts start below the test root:
// tests/unit/... has the parts unit, ... The caller must keep the two in step.
NativeRuleContext test_file(std::string path, std::vector<std::string> parts) {
    NativeRuleContext context;
    context.scope = "test";
    context.path = std::move(path);
    context.module_parts = std::move(parts);
    context.configured_roots = {{"root", "src/pkg"}, {"tooling", "tools"}};
    return context;
}

// Without "unit", the module parts mirror the runtime tree: src, pkg, billing leads to the area
// src/pkg/billing below the configured root src/pkg. The test types module is looked for beside
// the test file instead, so its path keeps the tests/unit prefix.
TEST(PlanProjectQueries, TestAreaAndTestTypesModule) {
    const std::vector<std::string> codes = {"TFT001", "TFT204", "TFT403", "TFT413"};
    EXPECT_EQ(plan("", codes,
                   test_file("tests/unit/src/pkg/billing/test_x.py",
                             {"unit", "src", "pkg", "billing", "test_x.py"})),
              (Questions{{"exists", "src/pkg/billing", ""},
                         {"is_file", "tests/unit/src/pkg/billing/_test_types.py", ""},
                         {"dataclasses", "tests/unit/src/pkg/billing/_test_types.py", ""}}));
    // A test directly below the mirrored root has no folder left to name an area, so the layout
    // code asks nothing.
    EXPECT_EQ(plan("", {"TFT001"},
                   test_file("tests/unit/src/pkg/test_x.py", {"unit", "src", "pkg", "test_x.py"})),
              Questions{});
    // Support files are not asked about a test types module. conftest.py is also free of the area
    // question, while the other two still have to lie in an area that exists.
    for (const char* support : {"conftest.py", "_test_types.py", "helpers.py"}) {
        EXPECT_EQ(plan("", codes,
                       test_file(std::string("tests/unit/src/pkg/billing/") + support,
                                 {"unit", "src", "pkg", "billing", support})),
                  (std::string(support) == "conftest.py"
                       ? Questions{}
                       : Questions{{"exists", "src/pkg/billing", ""}}))
            << support;
    }
    // A test file at the top of the project names its neighbour without a leading "/".
    EXPECT_EQ(plan("", {"TFT204"}, test_file("test_x.py", {"test_x.py"})),
              (Questions{{"is_file", "_test_types.py", ""}}));
}

TEST(PlanProjectQueries, TestQuestionsNeedTheirCodesAndTheTestScope) {
    const auto billing = test_file("tests/unit/src/pkg/billing/test_x.py",
                                   {"unit", "src", "pkg", "billing", "test_x.py"});
    // TFT204 alone accounts for the one question; the other two codes add none.
    EXPECT_EQ(plan("", {"TFT204", "TFT101", "TFT302"}, billing),
              (Questions{{"is_file", "tests/unit/src/pkg/billing/_test_types.py", ""}}))
        << "no layout code, no area question";
    // The existence question and the dataclasses question belong to different codes: TFT413 asks
    // for the dataclasses without TFT204's is_file question.
    EXPECT_EQ(plan("", {"TFT008", "TFT413"}, billing),
              (Questions{{"exists", "src/pkg/billing", ""},
                         {"dataclasses", "tests/unit/src/pkg/billing/_test_types.py", ""}}));
    // Same path and parts, only the scope differs, so the scope alone silences the test codes.
    auto runtime = billing;
    runtime.scope = "root";
    EXPECT_EQ(plan("", {"TFT001", "TFT204", "TFT403"}, runtime), Questions{});
    // Without module parts the file counts as an ordinary test file.
    auto partless = billing;
    // The area is read from the module parts and vanishes with them; the neighbour is read from
    // the path and is still asked about.
    partless.module_parts.clear();
    EXPECT_EQ(plan("", {"TFT001", "TFT204"}, partless),
              (Questions{{"is_file", "tests/unit/src/pkg/billing/_test_types.py", ""}}));
}

TEST(PlanProjectQueries, TestAreaPrefersTheDeepestLaterRoot) {
    auto context = test_file("t/unit/app/core/area/test_x.py",
                             {"unit", "app", "core", "area", "test_x.py"});
    // The root app matches too and would give app/core; the expected app/core/area shows that the
    // longer root app/core wins.
    context.configured_roots = {{"root", "app"}, {"tooling", "app/core"}, {"root", "app/core"}};
    EXPECT_EQ(rules::suites::test_layout_area_path(context), "app/core/area");
    // The folder name __root__ gives no area under a "root" scope root, but is an ordinary area
    // name under a tooling root.
    context.module_parts = {"unit", "app", "__root__", "test_x.py"};
    context.configured_roots = {{"root", "app"}};
    EXPECT_EQ(rules::suites::test_layout_area_path(context), std::nullopt);
    context.configured_roots = {{"tooling", "app"}};
    EXPECT_EQ(rules::suites::test_layout_area_path(context), "app/__root__");
}

// The folders in these questions come from the context's path, not from the configured root: the
// root is src/pkg, yet the answers expected lie below src/app. For the utils file, each package
// from utils down to the file's folder is asked about, outermost first, with the file as the
// argument.
TEST(PlanProjectQueries, RolePathQuestions) {
    NativeRuleContext utils = runtime_file({"app", "utils", "common", "x.py"});
    utils.path = "src/app/utils/common/x.py";
    EXPECT_EQ(plan("", {"TFR204"}, utils),
              (Questions{{"package_anchor", "src/app/utils", "src/app/utils/common/x.py"},
                         {"package_anchor", "src/app/utils/common", "src/app/utils/common/x.py"}}));

    NativeRuleContext tool;
    tool.scope = "tooling";
    tool.path = "tools/lint/checks/x.py";
    tool.module_parts = {"lint", "checks", "x.py"};
    EXPECT_EQ(plan("", {"TFR705"}, tool),
              (Questions{{"package_anchor", "tools/lint/checks", "tools/lint/checks/x.py"}}));
    // The path still contains checks/; only the module parts changed, so the parts decide whether
    // the question is asked.
    tool.module_parts = {"lint", "rules", "x.py"};
    EXPECT_EQ(plan("", {"TFR705"}, tool), Questions{});

    NativeRuleContext entry = runtime_file({"app", "main", "run.py"});
    entry.path = "src/app/main/run.py";
    EXPECT_EQ(plan("", {"TFR405"}, entry), Questions{});
    // TFR405 needs this switch; it then asks for a folder named like the file without its suffix,
    // main/run for main/run.py.
    entry.entry_rules_enabled = true;
    EXPECT_EQ(plan("", {"TFR405"}, entry), (Questions{{"is_dir", "src/app/main/run", ""}}));

    NativeRuleContext custom = runtime_file({"x.py"});
    EXPECT_EQ(plan("", {"TFR707"}, custom), Questions{});
    // A custom rule alone asks nothing, and a minimum of 0 counts like no minimum. With 2 there is
    // a single question, whose path and argument are both empty.
    custom.custom_rules = {{"X1", {"", ""}, "rules/x1.py", 3, 0}};
    EXPECT_EQ(plan("", {"TFR707"}, custom), Questions{}) << "no minimum";
    custom.thresholds["min_custom_rule_test_cases"] = 0;
    EXPECT_EQ(plan("", {"TFR707"}, custom), Questions{});
    custom.thresholds["min_custom_rule_test_cases"] = 2;
    EXPECT_EQ(plan("", {"TFR707"}, custom), (Questions{{"custom_rule_coverage", "", ""}}));
}

}  // namespace
}  // namespace tovra::native::questions
