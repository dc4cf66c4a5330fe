/*
 * Checks helpers that split paths, relate them to a root and resolve them. The first four tests
 * pass made-up paths such as "/r" and create nothing on disk, so their answers follow from the
 * spelling. The last test builds a temporary tree, because there the answer depends on which
 * entries exist and where links lead. A path that a helper turns down gives an empty optional, not
 * an error.
 */
#include "facts/snapshot/detail/repository_paths.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/temporary_tree.hpp"

namespace tovra::facts::snapshot::detail {
namespace {

using ::testing::ElementsAre;
using testing_support::TemporaryTree;

TEST(RepositoryPaths, ComponentsIgnoreEmptyAndDotNames) {
    EXPECT_THAT(path_components("/r//a/./b/"), ElementsAre("/", "r", "a", "b"));
    // A leading "." stays, while the one in the middle of the path above is dropped. ".." stays
    // too: the spelling alone cannot tell where a link before it would lead.
    EXPECT_THAT(path_components("./a/.."), ElementsAre(".", "a", ".."));
    EXPECT_THAT(path_components("/"), ElementsAre("/"));
    EXPECT_THAT(path_components(""), ElementsAre());
}

TEST(RepositoryPaths, RelativeValues) {
    // Paths are matched to the root component by component, so doubled slashes and inner dots make
    // no difference, and the root itself becomes "." instead of an empty string.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"/r", "."},
        {"/r/", "."},
        {"/r/pkg/mod.py", "pkg/mod.py"},
        {"/r//pkg/./mod.py", "pkg/mod.py"},
        {"/r/a/../b", "a/../b"},  // ".." is kept as written
        {"/rx/a", std::nullopt},  // "rx" is not "r"
        {"/other/a", std::nullopt},
        {"r/a", std::nullopt},
        {"/r/caf\xc3\xa9", "caf\xc3\xa9"},
        {"/r/caf\xe9/x", std::nullopt},  // not UTF-8
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(repository_relative_value("/r", path), expected) << path;
    }
    // Here the root is the lone component "/", so what remains starts right after it, with no
    // further slash to skip.
    EXPECT_EQ(repository_relative_value("/", "/etc/x"), "etc/x");
}

TEST(RepositoryPaths, RootRelativePartsNeedTheRootAsPassed) {
    EXPECT_THAT(root_relative_parts("/r", "/r/pkg/mod.py").value(), ElementsAre("pkg", "mod.py"));
    EXPECT_THAT(root_relative_parts("/r/", "/r/mod.py").value(), ElementsAre("mod.py"));
    // Bytes that are not UTF-8 pass through here, whereas repository_relative_value gives no value
    // for them.
    EXPECT_THAT(root_relative_parts("/r", "/r/caf\xe9.py").value(), ElementsAre("caf\xe9.py"));
    EXPECT_EQ(root_relative_parts("r", "/r/mod.py"), std::nullopt);
    // The root is compared as written: "/r/../r" names the same folder, but its components do not
    // begin "/r/mod.py".
    EXPECT_EQ(root_relative_parts("/r/../r", "/r/mod.py"), std::nullopt);
    EXPECT_EQ(root_relative_parts("/r", "/elsewhere/mod.py"), std::nullopt);
}

TEST(RepositoryPaths, QueryPathsStayBelowTheRoot) {
    EXPECT_EQ(join_query_path("/r", "pkg/a"), "/r/pkg/a");
    EXPECT_EQ(join_query_path("/r", "."), "/r/.");
    EXPECT_EQ(join_query_path("/r", ""), "/r");
    // An absolute query is turned down instead of being placed below the root or replacing it.
    EXPECT_EQ(join_query_path("/r", "/etc"), std::nullopt);
}

TEST(RepositoryPaths, TargetsResolveAsFarAsTheyExist) {
    const TemporaryTree tree("resolve");
    tree.file("pkg/mod.py");
    tree.link(tree.path("pkg"), "pkg-link");
    tree.link(tree.path("nowhere"), "dangling");
    // The expected values are built on the tree's own path, so they hold only while that path is
    // itself free of links.
    const std::string root = tree.path();
    // Links are followed through the part that exists, and missing names are then appended as
    // written, even below a plain file. A ".." after a missing name and a link without a target
    // leave nothing to resolve to.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"pkg/mod.py", root + "/pkg/mod.py"},
        {"pkg-link/mod.py", root + "/pkg/mod.py"},
        {"pkg/missing.py", root + "/pkg/missing.py"},
        {"new/deeper/x.py", root + "/new/deeper/x.py"},
        {"pkg/mod.py/below", root + "/pkg/mod.py/below"},
        {"pkg/../pkg/mod.py", root + "/pkg/mod.py"},
        {"missing/..", std::nullopt},
        {"dangling", std::nullopt},
        {"dangling/x", std::nullopt},
    };
    for (const auto& [relative, expected] : cases) {
        EXPECT_EQ(resolve_target(tree.path(relative)), expected) << relative;
    }
}

}  // namespace
}  // namespace tovra::facts::snapshot::detail
