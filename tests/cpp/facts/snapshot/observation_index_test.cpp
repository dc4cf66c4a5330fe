/*
 * Builds small file trees on disk and checks what an index of them answers to queries. Kinds such
 * as exists and source are answered for the path as the file system resolves it, while listings,
 * globs and Python anchors are answered from the directories walked when the index was built. A
 * query gives an observation, which pairs the resolved path with an answer, or nothing when the
 * path leaves the root or the query cannot be answered. The fixture asks each query both directly
 * and through shared resolved directories, and expects the same answers.
 */
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "facts/snapshot/build_repository_observation_index.hpp"
#include "facts/snapshot/models.hpp"
#include "facts/snapshot/resolved_directories.hpp"
#include "support/temporary_tree.hpp"

namespace tovra::facts::snapshot {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using testing_support::TemporaryTree;
using Paths = std::vector<std::string>;

// A pattern left out is passed on as absent, not as empty text, and a glob query without one gets
// no observation.
RepositoryObservationQuery query(std::string path, std::string kind,
                                 std::optional<std::string> pattern = std::nullopt,
                                 bool recursive = false) {
    return RepositoryObservationQuery{std::move(path), std::move(kind), std::move(pattern),
                                      recursive};
}

class ObservationIndexTest : public ::testing::Test {
  protected:
    // Builds the index for the queries and answers each of them.
    std::vector<std::optional<RepositoryObservation>> observe_all(
        const std::vector<RepositoryObservationQuery>& queries) {
        // The queries go into the build because they decide which directories are walked; a
        // listing of a directory that was not covered comes back empty.
        index_ = build_repository_observation_index(tree_.path(), queries);
        EXPECT_TRUE(index_.has_value());
        std::vector<std::optional<RepositoryObservation>> answers;
        for (const auto& q : queries) {
            answers.push_back(q.observe(*index_));
        }
        // Asked again through the directories resolved once for all of them (twice, the second
        // time from what the first kept), every answer is the same.
        ResolvedDirectories directories;
        for (int round = 0; round < 2; ++round) {
            for (std::size_t i = 0; i < queries.size(); ++i) {
                EXPECT_EQ(index_->observe(queries[i], directories), answers[i])
                    << queries[i].query_path << " " << queries[i].kind << " round " << round;
            }
        }
        return answers;
    }
    std::optional<RepositoryObservation> observe(const RepositoryObservationQuery& q) {
        return observe_all({q})[0];
    }
    // The answer's type depends on the kind: a bool for exists, is_dir and is_file, a string or
    // monostate for source, and a list of paths for directory_entries, glob and python_anchor.
    static RepositoryObservation seen(std::string path, ObservationAnswer answer) {
        return RepositoryObservation{std::move(path), std::move(answer)};
    }

    TemporaryTree tree_{"observe"};
    // Kept after observe_all returns so that tests can look at the covered paths and directories
    // themselves. Another call replaces it.
    std::optional<RepositoryObservationIndex> index_;
};

TEST_F(ObservationIndexTest, LiveKinds) {
    tree_.file("pkg/mod.py", "abc");
    tree_.link(tree_.path("pkg/mod.py"), "pkg/link.py");
    tree_.link(tree_.path("nowhere"), "dangling.py");
    tree_.fifo("pipe.py");
    const auto answers = observe_all({
        query("pkg/mod.py", "exists"),
        query("pkg/missing.py", "exists"),
        query("pkg", "is_dir"),
        query("pkg/mod.py", "is_dir"),
        query("pkg/link.py", "is_file"),  // resolved to the file it names
        query("pipe.py", "is_file"),
        query("pkg/mod.py", "source"),
        query("pkg", "source"),
        query("pipe.py", "source"),  // answered at once, never waited on
        query("dangling.py", "exists"),
        query("..", "exists"),
        query("../x", "exists"),
        query("/etc", "exists"),
        query("pkg/mod.py", "size"),
    });
    // The source answer for pkg/mod.py is this string, not the text abc itself.
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(answers[0], seen("pkg/mod.py", true));
    EXPECT_EQ(answers[1], seen("pkg/missing.py", false));
    EXPECT_EQ(answers[2], seen("pkg", true));
    EXPECT_EQ(answers[3], seen("pkg/mod.py", false));
    // The observation names pkg/mod.py, the file the link leads to, and not pkg/link.py.
    EXPECT_EQ(answers[4], seen("pkg/mod.py", true));
    EXPECT_EQ(answers[5], seen("pipe.py", false));
    EXPECT_EQ(answers[6], seen("pkg/mod.py", abc));
    // A directory and a pipe have no source, which is still an answer: monostate inside an
    // observation, as opposed to no observation.
    EXPECT_EQ(answers[7], seen("pkg", std::monostate{}));
    EXPECT_EQ(answers[8], seen("pipe.py", std::monostate{}));
    // The remaining queries get no observation: the dangling link, the three paths that are not
    // inside the root, and the kind "size", which is not one the index answers.
    for (std::size_t i = 9; i < answers.size(); ++i) {
        EXPECT_EQ(answers[i], std::nullopt) << i;
    }
}

TEST_F(ObservationIndexTest, RootThatCannotBeResolvedGivesNoIndex) {
    EXPECT_EQ(build_repository_observation_index(tree_.path("missing"), {}), std::nullopt);
    // The trailing "/." is resolved away, so root equals the plain tree path. With no queries
    // nothing is walked, and the root itself is the one known directory.
    const auto index = build_repository_observation_index(tree_.path() + "/.", {});
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->root, tree_.path());
    EXPECT_THAT(index->directories, UnorderedElementsAre("."));
    EXPECT_THAT(index->covered_paths, IsEmpty());
}

TEST_F(ObservationIndexTest, NestedRootsAreWalkedOnceFromTheOutermost) {
    tree_.file("d/a.py");
    tree_.file("d/sub/b.py");
    tree_.file("d/sub/deeper/c.py");
    // The name begins with "d" but is not below d, so a plain text prefix must not count as
    // nesting.
    tree_.file("d-other/x.py");
    const auto answers = observe_all({
        query("d/sub", "directory_entries"),
        query("d", "glob", "*.py"),
        query("d-other", "python_anchor"),
        query("d/./sub", "directory_entries"),
        query("outside", "directory_entries"),
    });
    ASSERT_TRUE(answers[0].has_value());
    EXPECT_EQ(answers[0]->dependency_path, "d/sub");
    // The order of entries comes from the file system, so the comparison ignores it. The listing
    // holds direct children, which leaves out d/sub/deeper/c.py.
    EXPECT_THAT(std::get<Paths>(answers[0]->answer),
                UnorderedElementsAre("d/sub/b.py", "d/sub/deeper"));
    EXPECT_EQ(answers[1], seen("d", Paths{"d/a.py"}));
    EXPECT_EQ(answers[2], seen("d-other", Paths{"d-other/x.py"}));
    EXPECT_EQ(answers[3], seen("d/sub", Paths{}));  // keyed by the query path as written
    // A directory that does not exist gives an empty list, not a missing observation.
    EXPECT_EQ(answers[4], seen("outside", Paths{}));
    // d/sub was asked for before d, yet the walk starts at d, the outer of the two.
    EXPECT_EQ(index_->covered_directories.front(), "d");
    // The matcher also fails on duplicates, so d/sub must not be covered a second time for its own
    // query.
    EXPECT_THAT(index_->covered_directories,
                UnorderedElementsAre("d", "d/sub", "d/sub/deeper", "d-other"));
}

TEST_F(ObservationIndexTest, CoveredDirectoriesExpandEachDirectoryWhole) {
    // Sibling directories are listed together before the first of them is expanded.
    tree_.directory("r/a/a1");
    tree_.directory("r/b/b1");
    observe_all({query("r", "glob", "*")});
    const auto& entries = index_->directory_entries.at("r");
    ASSERT_EQ(entries.size(), 2u);
    // Which sibling comes first depends on the file system, so the expected order is built from
    // the listing.
    const std::string first = entries[0];
    const std::string second = entries[1];
    // substr(2) drops "r/", so for "r/a" the child is "r/a" + "/" + "a" + "1", which is r/a/a1.
    // Both siblings come before either child.
    EXPECT_THAT(index_->covered_directories,
                ElementsAre("r", first, second, first + "/" + first.substr(2) + "1",
                            second + "/" + second.substr(2) + "1"));
    // The same order without r, since the walked root is not an entry of itself.
    EXPECT_THAT(index_->covered_paths,
                ElementsAre(first, second, first + "/" + first.substr(2) + "1",
                            second + "/" + second.substr(2) + "1"));
}

TEST_F(ObservationIndexTest, PythonAnchors) {
    tree_.file("init/__init__.py");
    tree_.file("init/a.py");
    tree_.file("direct/b.py");
    tree_.file("direct/a.py");
    tree_.file("direct/sub/0.py");
    tree_.file("nested/sub/z.py");
    tree_.file("nested/sub/more/a.py");
    tree_.file("nested/other/y.txt");
    tree_.file("none/readme.txt");
    tree_.directory("none/empty.py");  // a directory is not a file
    tree_.file("__init__.py");
    const auto answers = observe_all({
        query("init", "python_anchor"),
        query("direct", "python_anchor"),
        query("nested", "python_anchor"),
        query("none", "python_anchor"),
        query(".", "python_anchor"),
    });
    EXPECT_EQ(answers[0], seen("init", Paths{"init/__init__.py"}));
    // a.py is chosen although b.py was created first, so creation order does not decide.
    EXPECT_EQ(answers[1], seen("direct", Paths{"direct/a.py"}));
    // Both candidates lie below sub. The deeper one is chosen, as nested/sub/more/a.py sorts
    // before nested/sub/z.py.
    EXPECT_EQ(answers[2], seen("nested", Paths{"nested/sub/more/a.py"}));
    // Neither a text file nor a directory named empty.py counts, and the answer is then an empty
    // list.
    EXPECT_EQ(answers[3], seen("none", Paths{}));
    EXPECT_EQ(answers[4], seen(".", Paths{"__init__.py"}));
}

TEST_F(ObservationIndexTest, Globs) {
    tree_.file("a.py");
    tree_.file(".hidden.py");
    tree_.file("notes.txt");
    tree_.file("d/sub/x.py");
    tree_.file("d/sub/y.txt");
    tree_.file("d/e/sub/z.py");
    tree_.file("d/e/sub/deep/w.py");
    tree_.file("d/sub.py");
    const auto answers = observe_all({
        query(".", "glob", "*.py"),
        query("d", "glob", "sub/*.py", true),
        query("d", "glob", "**/*.py", false),
        query("d", "glob", "*.py", true),
        query("d", "glob", "[a"),
        query("d", "glob"),
        query("d/missing", "glob", "*.py", true),
    });
    ASSERT_TRUE(answers[0].has_value());
    // Unlike in a shell, the star also matches a name with a leading dot. Without recursion, files
    // below the root's subdirectories stay out.
    EXPECT_THAT(std::get<Paths>(answers[0]->answer), UnorderedElementsAre("a.py", ".hidden.py"));
    ASSERT_TRUE(answers[1].has_value());
    EXPECT_THAT(std::get<Paths>(answers[1]->answer),
                UnorderedElementsAre("d/sub/x.py", "d/e/sub/z.py"));
    ASSERT_TRUE(answers[2].has_value());
    // A leading ** does the same as the recursive flag in the next query. It also matches no
    // directory at all, which brings in d/sub.py.
    EXPECT_THAT(
        std::get<Paths>(answers[2]->answer),
        UnorderedElementsAre("d/sub/x.py", "d/e/sub/z.py", "d/e/sub/deep/w.py", "d/sub.py"));
    ASSERT_TRUE(answers[3].has_value());
    EXPECT_THAT(
        std::get<Paths>(answers[3]->answer),
        UnorderedElementsAre("d/sub/x.py", "d/e/sub/z.py", "d/e/sub/deep/w.py", "d/sub.py"));
    // An unclosed bracket and a missing pattern both leave the glob without an observation, while
    // a missing directory below gives an empty list.
    EXPECT_EQ(answers[4], std::nullopt);
    EXPECT_EQ(answers[5], std::nullopt);
    EXPECT_EQ(answers[6], seen("d/missing", Paths{}));
}

TEST_F(ObservationIndexTest, GlobResultsFollowCoveredOrder) {
    tree_.file("d/p/x.py");
    tree_.file("d/q/x.py");
    tree_.file("d/p/r/x.py");
    // This call is made for the index it leaves in index_; its answers are not used.
    observe_all({query("d", "glob", "*/x.py", true)});
    const auto answer = query("d", "glob", "*/x.py", true).observe(*index_);
    ASSERT_TRUE(answer.has_value());
    // Every covered x.py one level below some base, each once, in covered_paths order.
    Paths expected;
    // Filtering covered_paths keeps its order, which depends on the file system and so cannot be
    // written down here.
    for (const auto& path : index_->covered_paths) {
        if (path.ends_with("/x.py")) {
            expected.push_back(path);
        }
    }
    EXPECT_EQ(std::get<Paths>(answer->answer), expected);
    // d is the base for d/p/x.py and d/q/x.py, and d/p for d/p/r/x.py. The count keeps two empty
    // lists from passing as equal.
    EXPECT_EQ(expected.size(), 3u);
}

TEST_F(ObservationIndexTest, LinksAndOddEntries) {
    tree_.file("d/real/inside.py");
    tree_.link(tree_.path("d/real"), "d/dir-link");
    tree_.link(tree_.path("d/real/inside.py"), "d/file-link.py");
    tree_.link(tree_.path("d/nowhere"), "d/dangling.py");
    tree_.fifo("d/pipe.py");
    tree_.file("d/caf\xe9.py");  // no repository-relative form
    observe_all({query("d", "directory_entries")});
    // Links, dangling or not, and the pipe are listed as entries. The sixth name, with the byte
    // 0xE9 that is not valid UTF-8 here, is left out.
    EXPECT_THAT(index_->directory_entries.at("d"),
                UnorderedElementsAre("d/real", "d/dir-link", "d/file-link.py", "d/dangling.py",
                                     "d/pipe.py"));
    // A link to a regular file counts as a file; the dangling link and the pipe do not.
    EXPECT_THAT(index_->files, UnorderedElementsAre("d/real/inside.py", "d/file-link.py"));
    // The linked directory is missing here although it is listed as an entry, and the root is
    // present although no query named it.
    EXPECT_THAT(index_->directories, UnorderedElementsAre(".", "d/real"));
    EXPECT_THAT(index_->covered_directories, ElementsAre("d", "d/real"));
    EXPECT_EQ(index_->directory_entries.count("d/dir-link"), 0u);  // not walked
}

// Targets reached through linked directories, links inside them, missing names below them, and
// paths that go through a file or climb back: each resolved as the system resolves it, the
// directories resolved once for all the questions or not.
TEST_F(ObservationIndexTest, TargetsThroughLinkedDirectories) {
    tree_.file("repo/pkg/mod.py", "abc");
    tree_.file("repo/pkg/sub/deep.py");
    tree_.file("outside/secret.py");
    tree_.link(tree_.path("repo/pkg"), "repo/alias");
    tree_.link(tree_.path("repo/alias/sub"), "repo/pkg/sub-link");  // a link through a link
    tree_.link(tree_.path("repo/pkg/mod.py"), "repo/pkg/sub/mod-link.py");
    tree_.link(tree_.path("outside"), "repo/escape");
    tree_.link("..", "repo/pkg/sub/up");  // relative, back up to pkg
    // The target would lie inside the root but does not exist. A dangling link gives no
    // observation, whereas a plain missing name gives false.
    tree_.link(tree_.path("repo/nowhere"), "repo/pkg/dangling");
    // No queries are given, so nothing is walked; the kinds asked below are answered without it.
    const auto index = build_repository_observation_index(tree_.path("repo"), {});
    ASSERT_TRUE(index.has_value());
    // Parent steps apply after links are followed. In alias/sub/up/../../escape, up leads to pkg,
    // the first ".." to the root and the second above it, so there is no observation. Shortening
    // the text first would give alias/escape instead.
    const struct {
        const char* path;
        const char* kind;
        std::optional<RepositoryObservation> expected;
    } cases[] = {
        {"alias/mod.py", "is_file", seen("pkg/mod.py", true)},
        {"alias/sub/deep.py", "exists", seen("pkg/sub/deep.py", true)},
        {"pkg/sub-link/deep.py", "is_file", seen("pkg/sub/deep.py", true)},
        {"alias/sub-link/mod-link.py", "is_file", seen("pkg/mod.py", true)},
        {"pkg/sub/up/sub/up/mod.py", "exists", seen("pkg/mod.py", true)},
        {"alias/sub/missing/deeper.py", "exists", seen("pkg/sub/missing/deeper.py", false)},
        {"alias/mod.py/inside", "exists", seen("pkg/mod.py/inside", false)},  // not a folder
        {"alias/../alias/mod.py", "exists", seen("pkg/mod.py", true)},
        {"pkg/sub/..", "is_dir", seen("pkg", true)},
        {"escape/secret.py", "exists", std::nullopt},
        {"alias/sub/up/../../escape", "exists", std::nullopt},
        {"pkg/dangling", "exists", std::nullopt},
        {"pkg/dangling/below.py", "exists", std::nullopt},
    };
    // Shared by all the cases and both rounds, so later questions can meet directories resolved
    // for earlier ones, including those that lead outside.
    ResolvedDirectories directories;
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            const auto q = query(c.path, c.kind);
            EXPECT_EQ(q.observe(*index), c.expected) << c.path;
            EXPECT_EQ(index->observe(q, directories), c.expected) << c.path << " round " << round;
        }
    }
}

TEST_F(ObservationIndexTest, NothingOutsideTheRootIsWalked) {
    tree_.file("outside/secret.py");
    tree_.file("repo/pkg/mod.py");
    tree_.link(tree_.path("outside"), "repo/escape");
    tree_.link(tree_.path("repo/pkg"), "repo/alias");
    // Four of these leave the root. escape/.. is among them, since escape leads to outside and its
    // parent is the directory above repo.
    const std::vector<RepositoryObservationQuery> queries{
        query("escape", "directory_entries"), query("..", "glob", "*", true),
        query("/", "directory_entries"), query("alias", "directory_entries"),
        query("escape/..", "directory_entries")};
    const auto index = build_repository_observation_index(tree_.path("repo"), queries);
    ASSERT_TRUE(index.has_value());
    ResolvedDirectories directories;
    // Passing resolved directories to the build must not change what is covered, nor its order.
    const auto through =
        build_repository_observation_index(tree_.path("repo"), queries, &directories);
    ASSERT_TRUE(through.has_value());
    EXPECT_EQ(through->covered_directories, index->covered_directories);
    EXPECT_EQ(through->covered_paths, index->covered_paths);
    // Only the link that stays inside is walked (under its own name).
    EXPECT_THAT(index->covered_directories, ElementsAre("alias"));
    EXPECT_THAT(index->covered_paths, ElementsAre("alias/mod.py"));
    EXPECT_EQ(query("escape", "directory_entries").observe(*index), std::nullopt);
    EXPECT_EQ(query("escape/secret.py", "source").observe(*index), std::nullopt);
    // The observation names the resolved directory pkg, but its entries keep the name they were
    // walked under, alias/mod.py.
    EXPECT_EQ(query("alias", "directory_entries").observe(*index),
              seen("pkg", Paths{"alias/mod.py"}));
}

}  // namespace
}  // namespace tovra::facts::snapshot
