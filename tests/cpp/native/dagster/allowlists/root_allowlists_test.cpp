/*
 * Checks two rules that compare the folders and files directly below a root with a fixed set of
 * accepted names: TPDG020 for the source root, TPDG023 for the test roots. Each test builds a
 * project from bare paths and asks for the findings of the definitions package, which speaks for
 * the whole tree. Later cases replace the configured roots or the scope in the context to show
 * what the rules read from it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/dagster/support/project_plane.hpp"

namespace tovra::native::dagster::testing {
namespace {

constexpr std::string_view kDefsInit = "src/shop/defs/__init__.py";

// Adds the definitions package to every project, because the tests ask for the findings of that
// module. The sources stay empty: the paths alone decide the outcome here.
Project project_of(const std::vector<std::string>& paths) {
    Project project;
    project.add(std::string(kDefsInit), "");
    for (const auto& path : paths) {
        project.add(path, "");
    }
    return project;
}

TEST(SourceRootAllowlist, FoldersAndFilesDirectlyBelowTheSourceRoot) {
    const auto project = project_of({
        "src/shop/defs/x.py",
        "src/shop/utils/y.py",
        "src/shop/jobs/z.py",
        "src/shop/jobs/w.py",
        "src/shop/main.py",
        "src/shop/__init__.py",
        "src/shop/definitions.py",
        "src/shop/__pycache__/x.py",
        "src/shop/Zeta/a.py",
        "src/shopping/a.py",
        "tests/unit/x.py",
    });
    // The jobs folder holds two modules but is reported once. Zeta comes first because upper-case
    // letters sort before lower-case ones. src/shopping shares a prefix with src/shop but does not
    // lie below it.
    EXPECT_EQ(project.findings(kDefsInit, {"TPDG020"}),
              (Findings{path_finding("TPDG020", "src/shop/Zeta", 1, 0),
                        path_finding("TPDG020", "src/shop/jobs", 1, 0),
                        path_finding("TPDG020", "src/shop/main.py", 1, 0)}));
}

TEST(TestRootAllowlist, FoldersDirectlyBelowEachTestRoot) {
    auto project = project_of({
        "tests/unit/test_a.py",
        "tests/smoke/test_b.py",
        "tests/conftest.py",
        "tests/smoke/deep/test_c.py",
        "tests/integration/test_d.py",
        "tests/e2e/test_e.py",
        "tests/dbt/test_f.py",
        "src/shop/other/test_g.py",
    });
    // A module deeper down counts for the folder at the top: test_b.py and deep/test_c.py together
    // give the single finding for tests/smoke.
    EXPECT_EQ(project.findings(kDefsInit, {"TPDG023"}),
              (Findings{path_finding("TPDG023", "tests/conftest.py", 1, 0),
                        path_finding("TPDG023", "tests/smoke", 1, 0)}));
    // Every test root is read, in the order configured; a module below two roots counts twice.
    auto context = project.context(kDefsInit);
    // test_b.py shows the double count: seen from tests it gives the folder tests/smoke, seen from
    // tests/smoke it gives itself. The expected list is in path order although tests/smoke is
    // configured first.
    context.configured_roots = {{"test", "tests/smoke"}, {"root", "src/shop"}, {"test", "tests"}};
    EXPECT_EQ(project.findings(kDefsInit, {"TPDG023"}, context),
              (Findings{path_finding("TPDG023", "tests/conftest.py", 1, 0),
                        path_finding("TPDG023", "tests/smoke", 1, 0),
                        path_finding("TPDG023", "tests/smoke/deep", 1, 0),
                        path_finding("TPDG023", "tests/smoke/test_b.py", 1, 0)}));
}

TEST(RootAllowlists, OnlyForTheRuntimeDefinitionsPackage) {
    const auto project = project_of(
        {"src/shop/jobs/z.py", "tests/smoke/test_b.py", "src/shop/defs/jobs/__init__.py"});
    for (const char* code : {"TPDG020", "TPDG023"}) {
        EXPECT_EQ(project.findings("src/shop/defs/jobs/__init__.py", {code}), Findings{}) << code;
        auto context = project.context(kDefsInit);
        // Even the definitions package itself yields nothing once its scope is not the runtime
        // one.
        context.scope = "test";
        EXPECT_EQ(project.findings(kDefsInit, {code}, context), Findings{}) << code;
    }
    // Without a runtime root the source root rule has nothing to read.
    auto context = project.context(kDefsInit);
    context.configured_roots = {{"test", "tests"}};
    EXPECT_EQ(project.findings(kDefsInit, {"TPDG020"}, context), Findings{});
    // The first runtime root is the source root.
    context.configured_roots = {{"root", "src/shop/jobs"}, {"root", "src/shop"}};
    // With src/shop/jobs as the source root, z.py lies directly below it and is named itself. Were
    // src/shop read first, the finding would name the folder src/shop/jobs.
    EXPECT_EQ(project.findings(kDefsInit, {"TPDG020"}, context),
              (Findings{path_finding("TPDG020", "src/shop/jobs/z.py", 1, 0)}));
}

}  // namespace
}  // namespace tovra::native::dagster::testing
