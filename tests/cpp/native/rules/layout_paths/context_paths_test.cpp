/*
 * Checks how the folders around a file are derived from its rule context: scope root, domain, leaf
 * package and role package. The functions combine the project root, the root configured for the
 * scope and the module parts, and give no path when a part is lacking or the result leaves the
 * project. The tests create no files; the expected paths are plain text under "/repo".
 */
#include "native/rules/layout_paths/context_paths.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tovra::native::rules::layout_paths {
namespace {

namespace fs = std::filesystem;

// The default roots have no "tooling" entry, which the scope root test relies on.
engine::NativeRuleContext context_of(std::string scope, std::vector<std::string> parts,
                                     std::vector<engine::ConfiguredRoot> roots = {
                                         {"root", "src/app"}, {"test", "tests"}}) {
    engine::NativeRuleContext context;
    context.scope = std::move(scope);
    context.module_parts = std::move(parts);
    context.configured_roots = std::move(roots);
    context.project_root = "/repo";
    return context;
}

// Gives a missing path a visible text, so one string comparison covers both outcomes.
std::string text(const std::optional<fs::path>& path) {
    return path ? path->string() : "(none)";
}

TEST(ContextPathsTest, ScopeRootAndDomain) {
    EXPECT_EQ(text(scope_root(context_of("root", {"billing", "x.py"}))), "/repo/src/app");
    // Without a configured root the scope falls back to the project root; the trailing slash is
    // what joining an empty path leaves.
    EXPECT_EQ(text(scope_root(context_of("tooling", {"x.py"}))), "/repo/");
    EXPECT_EQ(text(domain_dir(context_of("root", {"billing", "x.py"}))), "/repo/src/app/billing");
    EXPECT_EQ(text(domain_dir(context_of("root", {}))), "(none)");
}

TEST(ContextPathsTest, LeafPackages) {
    struct Case {
        std::string scope;
        std::vector<std::string> parts;
        std::string leaf;
    };
    // The leaf ends before the first role folder or ".py" name: billing/invoices/main/run.py gives
    // billing/invoices, and billing/x.py/y.py gives billing. A file directly in the root has no
    // leaf.
    for (const auto& [scope, parts, leaf] : std::vector<Case>{
             {"root", {"billing", "main", "run.py"}, "/repo/src/app/billing"},
             {"root", {"billing", "invoices", "main", "run.py"}, "/repo/src/app/billing/invoices"},
             {"root", {"billing", "x.py"}, "/repo/src/app/billing"},
             {"root", {"billing", "x.py", "y.py"}, "/repo/src/app/billing"},
             {"root", {"x.py"}, "(none)"},
             {"test", {"billing", "invoices", "x.py"}, "(none)"},
         }) {
        EXPECT_EQ(text(leaf_dir(context_of(scope, parts))), leaf) << parts.size();
    }
}

TEST(ContextPathsTest, RolePackageIsDecidedByTheFirstRoleFolder) {
    const auto context = context_of("root", {"billing", "main", "jobs", "run.py"});
    EXPECT_EQ(text(role_package(context, "main")), "/repo/src/app/billing/main");
    EXPECT_EQ(text(role_package(context, "_helpers")), "(none)");
    // "main" comes before "models" here, so the file belongs to main and asking for "models" finds
    // nothing.
    const auto nested = context_of("root", {"billing", "main", "models", "x.py"});
    EXPECT_EQ(text(role_package(nested, "models")), "(none)");
    // The file name itself is never a role folder.
    EXPECT_EQ(text(role_package(context_of("root", {"billing", "main"}), "main")), "(none)");
}

TEST(ContextPathsTest, PathsOutsideTheProjectAreNone) {
    // Joining an absolute path replaces the left side, so this root becomes "/etc" and not a
    // folder under "/repo".
    const auto absolute = context_of("root", {"billing", "main", "x.py"}, {{"root", "/etc"}});
    EXPECT_EQ(text(scope_root(absolute)), "(none)");
    EXPECT_EQ(text(role_package(absolute, "main")), "(none)");
    // "/repo/src/../.." climbs to "/", above the project. In the next check the ".." comes from
    // the module parts instead.
    const auto climbing = context_of("root", {"billing", "x.py"}, {{"root", "src/../.."}});
    EXPECT_EQ(text(domain_dir(climbing)), "(none)");
    EXPECT_EQ(text(leaf_dir(context_of("root", {"..", "x", "y.py"}, {{"root", ""}}))), "(none)");
    auto file = context_of("root", {"x.py"});
    file.path = "../elsewhere/x.py";
    EXPECT_EQ(text(requesting_file(file)), "(none)");
    file.path = "src/app/x.py";
    EXPECT_EQ(text(requesting_file(file)), "/repo/src/app/x.py");
}

}  // namespace
}  // namespace tovra::native::rules::layout_paths
