/*
 * Walks temporary trees and checks which entries the visitor receives, in what order, at what
 * depth and with what type. A file system promises no order for names, so the order test builds
 * its expectation from list_directory, while other tests compare without order or use trees with a
 * single possible order. The remaining tests cover how listing reports failure and treats links,
 * and how a parent and a name are joined.
 */
#include "platform/files/walk_tree.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/files/list_directory.hpp"
#include "support/temporary_tree.hpp"

namespace tovra::platform::files {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using testing_support::TemporaryTree;

class WalkTreeTest : public ::testing::Test {
  protected:
    void file(const std::string& relative) { tree_.file(relative, "x"); }
    void directory(const std::string& relative) { tree_.directory(relative); }

    // "relative path:depth" of every visited entry, in visit order.
    std::vector<std::string> walk(const std::string& from) {
        std::vector<std::string> seen;
        // Cuts the root off the reported paths: with from "/t", the entry "/t/a/x" at depth 2
        // becomes "a/x:2". This works for roots given without a trailing slash.
        const std::string prefix = from + "/";
        walk_tree(from, [&](const TreeEntry& entry) {
            // Path, parent and name have to agree for every entry that any test walks through this
            // helper.
            EXPECT_EQ(std::string(entry.path), join_path(entry.parent, entry.name));
            seen.push_back(std::string(entry.path.substr(prefix.size())) + ":" +
                           std::to_string(entry.depth));
        });
        return seen;
    }

    // The names of the directory in listing order.
    std::vector<std::string> names(const std::string& relative) {
        std::vector<std::string> result;
        const auto entries = list_directory((root_ / relative).string());
        EXPECT_TRUE(entries.has_value());
        // The fallback gives the loop an empty list when listing failed, so the expectation above
        // reports it and no empty optional is read.
        for (const auto& entry : entries.value_or(std::vector<DirectoryEntry>{})) {
            result.push_back(entry.name);
        }
        return result;
    }

    TemporaryTree tree_{"walk-tree"};
    // Refers to the path held by tree_, so it has to be declared after it: members are initialized
    // in order of declaration.
    const fs::path& root_ = tree_.root();
};

TEST_F(WalkTreeTest, VisitsEachDirectoryBeforeItsContentsInListingOrder) {
    file("a/x");
    file("a/b/y");
    file("c");
    directory("empty");
    // Expected order, built from the listing order of each directory.
    std::vector<std::string> expected;
    // If the root lists c, a, empty and a lists x, b, the result is c:1, a:1, a/x:2, a/b:2,
    // a/b/y:3, empty:1. A folder's contents follow it at once, before its next sibling.
    for (const auto& top : names("")) {
        if (top == "a") {
            expected.push_back("a:1");
            for (const auto& inner : names("a")) {
                expected.push_back("a/" + inner + ":2");
                if (inner == "b") {
                    expected.push_back("a/b/y:3");
                }
            }
        } else {
            expected.push_back(top + ":1");
        }
    }
    EXPECT_EQ(walk(root_.string()), expected);
}

TEST_F(WalkTreeTest, LinksBelowTheRootAreVisitedButNotEntered) {
    file("real/inside");
    fs::create_directory_symlink(root_ / "real", root_ / "link");
    fs::create_symlink(root_ / "nowhere", root_ / "dangling");
    tree_.fifo("pipe");
    std::vector<std::pair<std::string, EntryType>> seen;
    walk_tree(root_.string(), [&](const TreeEntry& entry) {
        seen.emplace_back(std::string(entry.name), entry.type);
    });
    // The matcher also fixes the number of entries. The file "inside" can be reached through
    // "real" and through "link", so entering the link would report it twice and fail.
    EXPECT_THAT(seen, UnorderedElementsAre(std::pair{std::string("real"), EntryType::directory},
                                           std::pair{std::string("inside"), EntryType::regular},
                                           std::pair{std::string("link"), EntryType::symlink},
                                           std::pair{std::string("dangling"), EntryType::symlink},
                                           std::pair{std::string("pipe"), EntryType::other}));
}

TEST_F(WalkTreeTest, RootLinkIsFollowed) {
    file("real/inside");
    fs::create_directory_symlink(root_ / "real", root_ / "link");
    // A link given as the root is followed, unlike links found below it, and its contents start at
    // depth 1.
    EXPECT_THAT(walk((root_ / "link").string()), ElementsAre("inside:1"));
}

TEST_F(WalkTreeTest, RootsThatAreNotDirectoriesVisitNothing) {
    file("plain");
    EXPECT_THAT(walk((root_ / "plain").string()), IsEmpty());
    EXPECT_THAT(walk((root_ / "missing").string()), IsEmpty());
    EXPECT_THAT(walk(""), IsEmpty());
    // Failure is nullopt, which stays distinct from the empty vector of a folder without entries.
    EXPECT_EQ(list_directory((root_ / "plain").string()), std::nullopt);
}

TEST_F(WalkTreeTest, NamesAreKeptAsBytes) {
    // The byte 0xE9 followed by 0x01 is not valid UTF-8, so any decoding or replacement on the way
    // would change the name.
    const std::string name = "caf\xe9\x01 x";
    file(name);
    EXPECT_THAT(walk(root_.string()), ElementsAre(name + ":1"));
}

TEST_F(WalkTreeTest, DeepTreesNeedNoRecursion) {
    fs::path deep = root_;
    // Each level adds two bytes, 600 in all, so the path stays well below Linux's limit of 4096
    // and can be created in one call. The walk then has to report one entry for each of the 300
    // levels.
    for (int level = 0; level < 300; ++level) {
        deep /= "d";
    }
    fs::create_directories(deep);
    EXPECT_EQ(walk(root_.string()).size(), 300u);
}

TEST_F(WalkTreeTest, ListingRefusesALinkOnlyWhenAsked) {
    directory("real");
    fs::create_directory_symlink(root_ / "real", root_ / "link");
    // The folder "real" has no entries, so following the link gives an empty vector, which still
    // differs from nullopt.
    EXPECT_NE(list_directory((root_ / "link").string(), Links::follow), std::nullopt);
    EXPECT_EQ(list_directory((root_ / "link").string(), Links::refuse), std::nullopt);
}

// A separator is added unless the parent already ends in one, so "/r" and "/r/" both give "/r/a"
// and the root gives "/a" rather than "//a".
TEST(JoinPath, AddsOneSeparator) {
    EXPECT_EQ(join_path("/r", "a"), "/r/a");
    EXPECT_EQ(join_path("/r/", "a"), "/r/a");
    EXPECT_EQ(join_path("", "a"), "a");
    EXPECT_EQ(join_path("/", "a"), "/a");
}

}  // namespace
}  // namespace tovra::platform::files
