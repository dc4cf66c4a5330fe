/*
 * Runs the Python file walk and the file hashing on temporary trees. The walk gives, for each
 * root, the entries found below it: the path as spelled from that root, the canonical path if it
 * resolves, and the parts below the root if the canonical path lies there. Hashing takes a list of
 * paths and answers at the same positions, with an empty optional where there is no regular file
 * to read. Both results are matched to their input by position, so a root or path that fails must
 * still keep its place.
 */
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "facts/snapshot/detail/repository_paths.hpp"
#include "facts/snapshot/hash_files.hpp"
#include "facts/snapshot/walk_python_files.hpp"
#include "platform/files/list_directory.hpp"
#include "support/temporary_tree.hpp"

namespace tovra::facts::snapshot {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using testing_support::TemporaryTree;

constexpr const char* kEmptyDigest =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Keeps the order of the entries, so callers can check either the order or just the set of paths.
std::vector<std::string> paths_of(const std::vector<WalkedEntry>& entries) {
    std::vector<std::string> paths;
    for (const auto& entry : entries) {
        paths.push_back(entry.path);
    }
    return paths;
}

TEST(WalkPythonFiles, ListsNamesEndingInPyWhateverTheirType) {
    const TemporaryTree tree("walk-names");
    tree.file("pkg/mod.py", "x = 1\n");
    tree.file("tests.py/inner.py");  // a folder named like a module is listed and walked
    tree.file(".py");
    // The suffix is matched by case and only at the very end, so this name and the next two stay
    // out, while ".py", which is nothing but the suffix, is listed.
    tree.file("notes.PY");
    tree.file("script.pyw");
    tree.file("py");
    tree.fifo("pipe.py");
    const std::string root = tree.path();
    // A directory's entries come in no fixed order, so the match ignores it. "pkg" is walked but
    // not listed, as its own name lacks the suffix.
    EXPECT_THAT(
        paths_of(walked_root(root)),
        UnorderedElementsAre(root + "/pkg/mod.py", root + "/tests.py", root + "/tests.py/inner.py",
                             root + "/.py", root + "/pipe.py"));
    // The match above already requires this entry, so the loop does not check that it was found.
    for (const auto& entry : walked_root(root)) {
        if (entry.path == root + "/pkg/mod.py") {
            EXPECT_EQ(entry.canonical_path, entry.path);
            EXPECT_THAT(entry.relative_parts.value(), ElementsAre("pkg", "mod.py"));
        }
    }
}

TEST(WalkPythonFiles, DirectoriesComeBeforeTheirContents) {
    const TemporaryTree tree("walk-order");
    // One entry per folder leaves a single possible order, parent first, so the exact sequence can
    // be checked.
    tree.file("a.py/b.py/c.py");
    const std::string root = tree.path();
    EXPECT_THAT(paths_of(walked_root(root)),
                ElementsAre(root + "/a.py", root + "/a.py/b.py", root + "/a.py/b.py/c.py"));
}

TEST(WalkPythonFiles, LinksAreListedNotFollowed) {
    const TemporaryTree tree("walk-links");
    tree.file("real/mod.py");
    tree.file("outside/far.py");
    tree.link(tree.path("real"), "root/linked.py");  // a link to a directory: not walked into
    tree.link(tree.path("outside/far.py"), "root/far.py");
    tree.link(tree.path("nowhere.py"), "root/broken.py");
    const std::string root = tree.path("root");
    const auto entries = walked_root(root);
    // Following linked.py would add root/linked.py/mod.py as a fourth entry. With three entries,
    // the last branch below can only be meant for broken.py.
    ASSERT_EQ(entries.size(), 3u);
    for (const auto& entry : entries) {
        if (entry.path == root + "/linked.py") {
            EXPECT_EQ(entry.canonical_path, tree.path("real"));
            EXPECT_EQ(entry.relative_parts, std::nullopt);  // outside the root
        } else if (entry.path == root + "/far.py") {
            EXPECT_EQ(entry.canonical_path, tree.path("outside/far.py"));
            EXPECT_EQ(entry.relative_parts, std::nullopt);
        } else {
            EXPECT_EQ(entry.path, root + "/broken.py");
            EXPECT_EQ(entry.canonical_path, std::nullopt);
            EXPECT_EQ(entry.relative_parts, std::nullopt);
        }
    }
}

TEST(WalkPythonFiles, PartsNeedACanonicalRoot) {
    const TemporaryTree tree("walk-roots");
    tree.file("real/pkg/mod.py");
    tree.link(tree.path("real"), "via-link");
    // Both spellings reach the folder "real" without being its canonical path. Entries keep the
    // root's spelling in their path, but the canonical path does not begin with that spelling, so
    // there are no parts.
    for (const std::string& root : {tree.path("via-link"), tree.path("real") + "/../real"}) {
        const auto entries = walked_root(root);
        // Stops the test here on a wrong count, since entries[0] would otherwise be read from an
        // empty list.
        ASSERT_EQ(entries.size(), 1u) << root;
        EXPECT_EQ(entries[0].path, root + "/pkg/mod.py");
        EXPECT_EQ(entries[0].canonical_path, tree.path("real/pkg/mod.py"));
        EXPECT_EQ(entries[0].relative_parts, std::nullopt);
    }
    // A trailing slash is harmless: it is not doubled in the entry's path, and the root still
    // counts as canonical.
    const auto with_slash = walked_root(tree.path("real") + "/");
    ASSERT_EQ(with_slash.size(), 1u);
    EXPECT_EQ(with_slash[0].path, tree.path("real/pkg/mod.py"));
    EXPECT_THAT(with_slash[0].relative_parts.value(), ElementsAre("pkg", "mod.py"));
}

// What the operating system answers for the path itself.
std::optional<std::string> realpath_of(const std::string& path) {
    // With a null buffer, realpath allocates its answer with malloc, so it must be released with
    // free. It returns null when the path does not resolve, as for a broken link.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    return resolved ? std::optional<std::string>(resolved.get()) : std::nullopt;
}

TEST(WalkPythonFiles, AnswersAsResolvingEachEntryWould) {
    const TemporaryTree tree("walk-resolve");
    tree.file("real/top.py");
    tree.file("real/pkg/sub/deep.py");
    tree.file("real/pkg.py/inner.py");
    tree.file("outside/far.py");
    tree.link(tree.path("real/pkg/sub/deep.py"), "real/pkg/inside.py");
    tree.link("sub", "real/pkg/relative.py");  // a link to a folder beside it
    tree.link(tree.path("outside/far.py"), "real/far.py");
    tree.link(tree.path("missing.py"), "real/broken.py");
    tree.link(tree.path("real"), "via-link");
    const std::string real = tree.path("real");
    // This root is relative to the working directory, which must therefore stay the same until the
    // loop is done.
    const std::string relative =
        std::filesystem::path(real).lexically_relative(std::filesystem::current_path()).string();
    for (const std::string& root : {real, real + "/", real + "//", real + "/.", real + "/./pkg/..",
                                    tree.path("via-link"), relative}) {
        const auto entries = walked_root(root);
        // The eight are top.py, deep.py, pkg.py, its inner.py, and the four links. relative.py
        // leads to a folder but counts once, as its contents are not walked through the link.
        EXPECT_EQ(entries.size(), 8u) << root;
        for (const auto& entry : entries) {
            // The operating system resolves each path from scratch, so a canonical path that the
            // walk gets wrong in any spelling of the root shows up here.
            const auto expected = realpath_of(entry.path);
            EXPECT_EQ(entry.canonical_path, expected) << entry.path;
            const auto parts =
                expected ? detail::root_relative_parts(root, *expected) : std::nullopt;
            EXPECT_EQ(entry.relative_parts, parts) << entry.path;
        }
    }
}

TEST(WalkPythonFiles, EachRootOnItsOwn) {
    const TemporaryTree tree("walk-many");
    tree.file("a/x.py");
    tree.file("a/inner/y.py");
    tree.file("plain.py");
    // A missing root and a root that is a plain file both give an empty list in their own place.
    // The last root lies inside the first, so y.py is found twice, once under each.
    const auto walked = walk_python_files(
        {tree.path("a"), tree.path("missing"), tree.path("plain.py"), tree.path("a/inner")});
    ASSERT_EQ(walked.size(), 4u);
    EXPECT_EQ(walked[0].size(), 2u);
    EXPECT_THAT(walked[1], IsEmpty());
    EXPECT_THAT(walked[2], IsEmpty());
    EXPECT_THAT(paths_of(walked[3]), ElementsAre(tree.path("a/inner/y.py")));
    EXPECT_THAT(walk_python_files({}), IsEmpty());
}

TEST(HashFiles, ReadsRegularFilesOnlyInInputOrder) {
    const TemporaryTree tree("hash");
    tree.file("abc.py", "abc");
    tree.file("empty.py");
    // Nothing writes to this pipe, so a plain blocking open for reading would hang the test.
    tree.fifo("pipe.py");
    tree.link(tree.path("abc.py"), "link.py");
    const auto digests =
        hash_files({tree.path("missing.py"), tree.path(), tree.path("empty.py"),
                    tree.path("pipe.py"), tree.path("link.py"), tree.path("abc.py"), "/dev/null"});
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // An empty file still has a digest, unlike the missing path, the directory, the pipe and the
    // device. The link is followed and gives the digest of abc.py.
    EXPECT_THAT(digests, ElementsAre(std::nullopt, std::nullopt, kEmptyDigest, std::nullopt, abc,
                                     abc, std::nullopt));
}

TEST(HashFiles, ManyFilesKeepTheirOrder) {
    const TemporaryTree tree("hash-many");
    std::vector<std::string> paths;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "f" + std::to_string(i) + ".py";
        // Empty and non-empty files alternate, so results that slip by one place break the check
        // on every index.
        tree.file(name, i % 2 == 0 ? "" : "abc");
        paths.push_back(tree.path(name));
    }
    const auto digests = hash_files(paths);
    // The loop below runs over the digests, so a short result has to be caught here.
    ASSERT_EQ(digests.size(), paths.size());
    for (std::size_t i = 0; i < digests.size(); ++i) {
        EXPECT_EQ(digests[i] == kEmptyDigest, i % 2 == 0) << i;
    }
}

}  // namespace
}  // namespace tovra::facts::snapshot
