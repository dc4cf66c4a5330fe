/*
 * Checks the rules that guard borders between packages: private helper and class folders (TPDG018,
 * TPDG019), tooling imports (TPDG021) and generic folder names (TPDG022). The first three are
 * tested through run, which puts a single module at a chosen path, because the path decides
 * whether a rule applies and who owns a private folder. The last test bypasses the path and sets
 * scope and module parts in the context directly. Expected findings are compared in order.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/dagster/support/project_plane.hpp"

namespace tovra::native::dagster::testing {
namespace {

// Builds a project of one module and evaluates one code on it. Nothing else exists in that
// project, so imported modules such as shop.utils are judged by their names alone.
Findings run(std::string_view code, std::string_view path, std::string_view source) {
    Project project;
    project.add(std::string(path), source);
    return project.findings(path, {std::string(code)});
}

TEST(PrivateHelperBoundary, ImportsOfPrivateFoldersFromOutsideTheirOwner) {
    struct Case {
        const char* path;
        const char* source;
        Findings expected;
    };
    // The owner is what precedes the private folder, here shop.defs.jobs.nightly. Modules in that
    // package or below it may use the import, others may not, and test modules are exempt.
    const char* helpers_import = "from shop.defs.jobs.nightly._helpers.io import load\n";
    const std::vector<Case> cases = {
        {"src/shop/defs/jobs/other/job.py", helpers_import, {at("TPDG018", 1, 0)}},
        {"src/shop/defs/jobs/nightly/job.py", helpers_import, {}},
        {"src/shop/defs/jobs/nightly/sub/task.py", helpers_import, {}},
        // The owner is a package: a module beside it whose name only starts the same is outside.
        {"src/shop/defs/jobs/nightly_extra.py", helpers_import, {at("TPDG018", 1, 0)}},
        {"src/shop/defs/jobs/other/job.py",
         "import shop.defs.jobs.nightly._classes.reader\n",
         {at("TPDG018", 1, 0)}},
        // One finding per import, whichever of its targets reaches in; plain imports too.
        {"src/shop/defs/jobs/other/job.py",
         "import shop.utils, shop.a._helpers.x, shop.b._helpers.y\n",
         {at("TPDG018", 1, 0)}},
        // The first private folder on the way decides the owner.
        {"src/shop/a/b.py", "from shop.a._helpers.c._classes.d import E\n", {}},
        // A relative import names its target without the dots, so the owner is empty.
        {"src/shop/defs/jobs/nightly/job.py", "from ._helpers import io\n", {at("TPDG018", 1, 0)}},
        // Imports at any depth.
        {"src/shop/defs/x.py",
         "def f():\n    from shop.y._helpers import z\n",
         {at("TPDG018", 2, 4)}},
        {"tests/unit/test_a.py", helpers_import, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run("TPDG018", c.path, c.source), c.expected) << c.path << ": " << c.source;
    }
}

// Inside a _helpers folder functions may be public, but classes and assigned names must start with
// an underscore. The same assignment in a module outside such a folder is accepted.
TEST(PrivateHelperBoundary, PublicSurfaceOfHelperModules) {
    constexpr std::string_view kHelper = "src/shop/defs/jobs/nightly/_helpers/io.py";
    struct Case {
        const char* source;
        Findings expected;
    };
    const std::vector<Case> cases = {
        {"def load():\n    pass\n_CACHE = {}\nclass _Reader:\n    pass\n", {}},
        {"TIMEOUT = 3\n", {at("TPDG018", 1, 0)}},
        {"class Reader:\n    pass\n", {at("TPDG018", 1, 0)}},
        {"_a, b = 1, 2\n_c = d = 3\nlimit: int = 4\n", {at("TPDG018", 2, 0), at("TPDG018", 3, 0)}},
        // Import findings come before statement findings.
        {"X = 1\nfrom shop.other._helpers import y\n", {at("TPDG018", 2, 0), at("TPDG018", 1, 0)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run("TPDG018", kHelper, c.source), c.expected) << c.source;
    }
    EXPECT_EQ(run("TPDG018", "src/shop/defs/jobs/nightly/io.py", "TIMEOUT = 3\n"), Findings{});
}

TEST(PrivateClassesShape, PrivateClassesOnly) {
    constexpr std::string_view kClasses = "src/shop/defs/jobs/nightly/_classes/reader.py";
    // The expected line numbers are counted in this text, so a line added in the middle shifts
    // every finding after it.
    const char* source =
        "\"\"\"Readers.\"\"\"\n"  // the docstring is no statement
        "from typing import TYPE_CHECKING\n"
        "if TYPE_CHECKING:\n"
        "    from shop.models import Order\n"
        "class _Reader:\n"
        "    pass\n"
        "class Reader:\n"  // 7
        "    pass\n"
        "'''note'''\n"
        "LIMIT = 3\n"    // 10
        "def read():\n"  // 11
        "    pass\n"
        "if TYPE_CHECKING:\n"  // 13: not imports only
        "    X = 1\n";
    EXPECT_EQ(run("TPDG019", kClasses, source),
              (Findings{at("TPDG019", 7, 0), at("TPDG019", 10, 0), at("TPDG019", 11, 0),
                        at("TPDG019", 13, 0)}));
    // The same source gives nothing in a module outside a _classes folder, nor in a test module
    // inside one.
    EXPECT_EQ(run("TPDG019", "src/shop/defs/jobs/nightly/reader.py", source), Findings{});
    EXPECT_EQ(run("TPDG019", "tests/unit/_classes/test_a.py", source), Findings{});
}

TEST(ToolingImportBoundary, ImportsOfToolingPackagesFromRuntimeModules) {
    struct Case {
        const char* source;
        Findings expected;
    };
    // The first part of the imported path must be exactly tools. toolsmith merely begins with it,
    // shop.tools has it in second place, and the relative import does not name the top-level
    // package. An import with two tooling targets still gives one finding.
    const std::vector<Case> cases = {
        // In the order of the import rows: from-imports first, then plain imports.
        {"import tools\nimport tools.lint\nfrom tools.lint import rules\n",
         {at("TPDG021", 3, 0), at("TPDG021", 1, 0), at("TPDG021", 2, 0)}},
        {"import toolsmith\nfrom shop.tools import x\nfrom . import tools\n", {}},
        {"import os, tools.a, tools.b\n", {at("TPDG021", 1, 0)}},
        {"def f():\n    import tools\n", {at("TPDG021", 2, 4)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run("TPDG021", "src/shop/defs/x.py", c.source), c.expected) << c.source;
    }
    // Test modules may import the tooling packages.
    EXPECT_EQ(run("TPDG021", "tests/unit/test_a.py", "import tools\n"), Findings{});
}

// Counts the folders with a generic name on the way to a module, one finding for each. utils is
// accepted as the first folder below the root but not further down, and the file name itself is
// not looked at.
TEST(RuntimePackageOwner, GenericFolderNames) {
    struct Case {
        std::vector<std::string> parts;
        const char* scope;
        std::size_t findings;
    };
    // The test rows turn on what is skipped first. For tests, shop, utils both tests and the
    // package folder shop drop out, which leaves utils in first place, where it is accepted. In
    // tests, unit, utils the folder unit stays, so utils comes second and is reported. Modules of
    // the tooling scope and an empty list of parts yield nothing.
    const std::vector<Case> cases = {
        {{"utils", "io.py"}, "root", 0},
        {{"defs", "utils", "io.py"}, "root", 1},
        {{"defs", "common", "helpers", "io.py"}, "root", 2},
        {{"shared", "base", "misc", "util", "lib", "x.py"}, "root", 5},
        {{"helpers.py"}, "root", 0},
        {{"utilities", "x.py"}, "root", 0},
        // A test module is read below its test root and the package folder there.
        {{"tests", "shop", "utils", "test_a.py"}, "test", 0},
        {{"tests", "shop", "common", "test_a.py"}, "test", 1},
        {{"tests", "unit", "utils", "test_a.py"}, "test", 1},
        {{"tests", "helpers", "test_a.py"}, "test", 1},
        {{"helpers", "x.py"}, "tooling", 0},
        {{}, "root", 0},
    };
    for (const auto& c : cases) {
        Project project;
        // The path is the same for every row and does not matter; the parts and scope set below
        // replace what the context would hold for it.
        project.add("src/shop/x.py", "");
        auto context = project.context("src/shop/x.py");
        context.scope = c.scope;
        context.module_parts = c.parts;
        const Findings expected(c.findings, at("TPDG022", 1, 0));
        EXPECT_EQ(project.findings("src/shop/x.py", {"TPDG022"}, context), expected)
            << ::testing::PrintToString(c.parts);
    }
}

}  // namespace
}  // namespace tovra::native::dagster::testing
