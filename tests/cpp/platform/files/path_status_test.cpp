/*
 * Checks two lookups by path on a small tree with a file, a link to it, a link to its folder and a
 * dangling link. canonical_path resolves links and dots and gives nothing unless the whole path
 * exists; path_status reports the type of the link or of its target, depending on Links.
 */
#include "platform/files/path_status.hpp"

#include <cerrno>

#include <gtest/gtest.h>

#include "support/temporary_tree.hpp"

namespace tovra::platform::files {
namespace {

using testing_support::TemporaryTree;

class PathStatusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tree_.file("dir/file", "x");
        tree_.link(tree_.path("dir/file"), "file-link");
        tree_.link(tree_.path("dir"), "dir-link");
        tree_.link(tree_.path("nowhere"), "dangling");
    }

    TemporaryTree tree_{"path-status"};
};

TEST_F(PathStatusTest, CanonicalPathsResolveLinksAndDots) {
    // The expected values hold only if tree_.path() gives a path that has no links in it itself.
    EXPECT_EQ(canonical_path(tree_.path("dir-link/../dir/./file")), tree_.path("dir/file"));
    EXPECT_EQ(canonical_path(tree_.path("file-link")), tree_.path("dir/file"));
    EXPECT_EQ(canonical_path(tree_.path("dir/")), tree_.path("dir"));
    EXPECT_EQ(canonical_path(tree_.path("dangling")), std::nullopt);
    EXPECT_EQ(canonical_path(tree_.path("dir/missing")), std::nullopt);
    EXPECT_EQ(canonical_path(tree_.path("dir/file/below")), std::nullopt);
    EXPECT_EQ(canonical_path(""), std::nullopt);
    // With the length of 2 the zero byte is part of the path; cut off there, it would be "/" and
    // would resolve.
    EXPECT_EQ(canonical_path(std::string("/\0", 2)), std::nullopt);
}

TEST_F(PathStatusTest, StatusFollowsLinksOnlyWhenAsked) {
    const auto type = [&](const std::string& relative, Links links) {
        // Turns a failed status into nullopt, so that types and failures fit one comparison.
        const auto status = path_status(tree_.path(relative), links);
        return status ? std::optional<EntryType>(status.value().type) : std::nullopt;
    };
    EXPECT_EQ(type("file-link", Links::follow), EntryType::regular);
    EXPECT_EQ(type("file-link", Links::refuse), EntryType::symlink);
    EXPECT_EQ(type("dir-link", Links::follow), EntryType::directory);
    EXPECT_EQ(type("dangling", Links::follow), std::nullopt);
    // The link itself exists although its target does not, so only following it fails.
    EXPECT_EQ(type("dangling", Links::refuse), EntryType::symlink);
    EXPECT_EQ(type("missing", Links::refuse), std::nullopt);
    EXPECT_EQ(path_status(tree_.path("missing"), Links::follow).error().code, ENOENT);
}

}  // namespace
}  // namespace tovra::platform::files
