/*
 * Checks repository discovery, index lookups and exclude rules against real repositories that the
 * tests create by running git. A global environment gives the whole program a private home, and
 * the fixture creates a new repository and clears the home's Git settings before each test. The
 * tests then write files and settings, open the repository or prepare the rules from it, and ask
 * about paths. A deciding pattern comes with its source file, line and negation, so the tests can
 * tell which of several matching files won.
 */
#include "platform/git/repository.hpp"

#include <gtest/gtest.h>

#include "platform/git/excludes.hpp"
#include "support/git_repositories.hpp"

namespace tovra::platform::git {
namespace {

using tovra::testing::git;
using tovra::testing::TemporaryDirectory;
using tovra::testing::write_file;
namespace fs = std::filesystem;

// Every test here runs with a private home, so the user's own Git settings never interfere.
class GitEnvironment : public ::testing::Environment {
  public:
    // GoogleTest calls this once, before the first test runs.
    void SetUp() override { tovra::testing::isolate_git_environment(home_.path() / "home"); }
    static fs::path home() { return home_.path() / "home"; }

  private:
    // Static, so that the fixture can reach the home without holding the environment object, which
    // belongs to GoogleTest.
    static inline TemporaryDirectory home_{"git-home"};
};
// The initializer registers the environment before main starts the tests. GoogleTest takes
// ownership of the object and deletes it, so it must not be deleted here.
[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GitEnvironment);

class RepositoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        git(top(), {"init", "-q", "repo"});
        // The home is shared by all tests in this program, so ignore files and settings written by
        // an earlier test have to go. Neither call minds if there is nothing to remove.
        fs::remove_all(GitEnvironment::home() / ".config");
        fs::remove(GitEnvironment::home() / ".gitconfig");
    }
    fs::path top() const { return folder_.path(); }
    fs::path repo() const { return folder_.path() / "repo"; }

    Repository open(const fs::path& path) {
        auto repository = Repository::discover(path.string());
        // The error text may be read just when discovery failed, hence the condition inside the
        // message.
        EXPECT_TRUE(repository.ok()) << (repository.ok() ? "" : repository.error());
        return std::move(repository).value();
    }
    ExcludeRules rules(const fs::path& path) {
        auto prepared = ExcludeRules::prepare(open(path));
        EXPECT_TRUE(prepared.ok());
        return std::move(prepared).value();
    }

    TemporaryDirectory folder_{"git-repository"};
};

// The outer result says whether the lookup worked, the inner one whether a pattern decided. A
// failed lookup is recorded and then returned as no match. Tests that use -> on the result rely on
// a match being there.
std::optional<ExcludeMatch> decide(ExcludeRules& rules, const std::string& path) {
    auto decided = rules.deciding_pattern(path);
    EXPECT_TRUE(decided.ok()) << path;
    return decided.ok() ? decided.value() : std::nullopt;
}

TEST_F(RepositoryTest, DiscoversTheRepositoryAboveAFolderWhateverPathLeadsThere) {
    fs::create_directories(repo() / "a" / "b");
    fs::create_directory_symlink(repo(), top() / "alias");
    // The third path goes through a link, yet the work tree is reported under its real path and
    // not under "alias".
    for (const fs::path& path : {repo(), repo() / "a" / "b", top() / "alias" / "a"}) {
        const Repository repository = open(path);
        EXPECT_EQ(repository.work_tree(), repo().string()) << path;
        EXPECT_EQ(repository.common_directory(), (repo() / ".git").string());
    }
    // The folder lies above the repository. Discovery looks upwards from where it starts, so it
    // does not find the one below.
    const auto outside = Repository::discover(top().string());
    ASSERT_FALSE(outside.ok());
    EXPECT_NE(outside.error().find("could not find repository"), std::string::npos);
}

TEST_F(RepositoryTest, ABareRepositoryHasNoWorkTree) {
    git(top(), {"init", "-q", "--bare", "bare.git"});
    EXPECT_EQ(open(top() / "bare.git").work_tree(), std::nullopt);
}

TEST_F(RepositoryTest, ALinkedWorkTreeSharesTheMainCommonFolder) {
    write_file(repo() / "file.md", "x");
    git(repo(), {"add", "file.md"});
    // The linked work tree is checked out from a commit, so one has to exist before it is added.
    git(repo(), {"commit", "-q", "-m", "first"});
    git(repo(), {"worktree", "add", "-q", (top() / "linked").string()});
    const Repository linked = open(top() / "linked");
    EXPECT_EQ(linked.work_tree(), (top() / "linked").string());
    // The common folder is the main repository's .git, while the work tree reported above is the
    // linked one.
    EXPECT_EQ(linked.common_directory(), (repo() / ".git").string());
    EXPECT_TRUE(linked.index().value().contains("file.md"));
}

TEST_F(RepositoryTest, TheIndexKnowsTrackedAndUnmergedPaths) {
    // A repository without an index file gives an empty index, not an error.
    EXPECT_FALSE(open(repo()).index().value().contains("file.md"));  // no index file yet
    write_file(repo() / "dir" / "file.md", "base\n");
    write_file(repo() / "conflict.md", "base\n");
    git(repo(), {"add", "."});
    git(repo(), {"commit", "-q", "-m", "base"});
    git(repo(), {"checkout", "-q", "-b", "other"});
    write_file(repo() / "conflict.md", "other\n");
    git(repo(), {"commit", "-q", "-am", "other"});
    // The dash returns to the branch that was checked out before, so the test does not depend on
    // the name git gives the first branch.
    git(repo(), {"checkout", "-q", "-"});
    write_file(repo() / "conflict.md", "main\n");
    git(repo(), {"commit", "-q", "-am", "main"});
    // Both branches changed conflict.md since their common commit, so the merge stops with a
    // conflict and a nonzero exit status, which is expected here.
    tovra::testing::run_command({"git", "merge", "-q", "other"}, repo());
    // Lists the unmerged entries. Without any, the check for conflict.md below would say nothing
    // about conflicts, so the test stops.
    ASSERT_NE(git(repo(), {"ls-files", "-u"}), "");

    const Index index = open(repo()).index().value();
    EXPECT_TRUE(index.contains("dir/file.md"));
    // During a conflict the index holds this path in its numbered stages and not as an ordinary
    // entry, and it still counts as contained.
    EXPECT_TRUE(index.contains("conflict.md"));
    // The index records files, so a folder is not found even though a file below it is tracked.
    EXPECT_FALSE(index.contains("dir"));
    EXPECT_FALSE(index.contains("missing.md"));
}

TEST_F(RepositoryTest, AnExcludedFolderDecidesForEverythingBelowIt) {
    write_file(GitEnvironment::home() / ".config" / "git" / "ignore", "notes/\n");
    write_file(repo() / ".gitignore", "!keep.md\n*.tmp\n");
    write_file(repo() / "notes" / ".gitignore", "!*\n");
    ExcludeRules excludes = rules(repo());

    // Both "!keep.md" in the root's file and "!*" in the folder's own file would match this path.
    // The folder itself is already excluded by "notes/", and that decision holds for everything
    // inside it.
    const auto kept = decide(excludes, "notes/keep.md");
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->pattern, "notes/");
    EXPECT_FALSE(kept->negated);
    EXPECT_EQ(kept->source, (GitEnvironment::home() / ".config/git/ignore").string());
    EXPECT_EQ(kept->line, 1u);

    // Outside "notes" the pattern without a slash applies at any depth. A match alone does not
    // mean excluded: this one is negated, so the path is kept.
    const auto elsewhere = decide(excludes, "other/keep.md");
    ASSERT_TRUE(elsewhere.has_value());
    EXPECT_TRUE(elsewhere->negated);
    EXPECT_EQ(elsewhere->source, (repo() / ".gitignore").string());
    EXPECT_EQ(decide(excludes, "other/plain.md"), std::nullopt);
    EXPECT_EQ(decide(excludes, "a/b/c/x.tmp")->line, 2u);
}

TEST_F(RepositoryTest, DeeperIgnoreFilesComeFirstThenInfoExcludeThenTheGlobalFile) {
    write_file(GitEnvironment::home() / ".config" / "git" / "ignore", "*.md\n*.txt\n*.log\n");
    write_file(repo() / ".git" / "info" / "exclude", "*.txt\n!*.log\n");
    write_file(repo() / ".gitignore", "a/*.md\n");
    write_file(repo() / "a" / ".gitignore", "!b.md\n");
    ExcludeRules excludes = rules(repo());

    EXPECT_EQ(decide(excludes, "a/b.md")->source, (repo() / "a" / ".gitignore").string());
    EXPECT_EQ(decide(excludes, "a/c.md")->source, (repo() / ".gitignore").string());
    EXPECT_EQ(decide(excludes, "c.md")->source,
              (GitEnvironment::home() / ".config/git/ignore").string());
    EXPECT_EQ(decide(excludes, "c.txt")->source, (repo() / ".git/info/exclude").string());
    // The global file excludes "*.log", but the negated line in info/exclude comes before it.
    EXPECT_TRUE(decide(excludes, "c.log")->negated);
}

TEST_F(RepositoryTest, TheGlobalFileFollowsTheConfigurationAndTheEnvironment) {
    write_file(GitEnvironment::home() / "mine", "*.md\n");
    write_file(GitEnvironment::home() / ".config" / "git" / "ignore", "*.txt\n");
    // The helper takes a non-const reference, which a temporary cannot bind to. The pointer
    // provides an object that lives until the end of the statement.
    EXPECT_EQ(decide(*std::make_unique<ExcludeRules>(rules(repo())), "x.txt")->line, 1u);

    git(repo(), {"config", "core.excludesFile", "~/mine"});
    // The rules are prepared again after the change. The configured file takes the place of the
    // default one, so "*.txt" no longer applies, and "~" stands for the private home.
    ExcludeRules configured = rules(repo());
    EXPECT_EQ(decide(configured, "x.md")->source, (GitEnvironment::home() / "mine").string());
    EXPECT_EQ(decide(configured, "x.txt"), std::nullopt);

    git(repo(), {"config", "core.excludesFile", ""});
    ExcludeRules disabled = rules(repo());
    EXPECT_EQ(decide(disabled, "x.md"), std::nullopt);
    EXPECT_EQ(decide(disabled, "x.txt"), std::nullopt);

    git(repo(), {"config", "--unset", "core.excludesFile"});
    write_file(top() / "xdg" / "git" / "ignore", "*.md\n");
    ::setenv("XDG_CONFIG_HOME", (top() / "xdg").c_str(), 1);
    // The location of the global file is settled while the rules are prepared: the variable is
    // gone again by the time of the lookup below, and the file under it still decides. Removing it
    // also keeps it from reaching later tests.
    ExcludeRules xdg = rules(repo());
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(decide(xdg, "x.md")->source, (top() / "xdg/git/ignore").string());
}

TEST_F(RepositoryTest, IgnoreFilesInTheWorkTreeAreNeverReadThroughALink) {
    write_file(top() / "elsewhere", "*.md\n");
    fs::create_symlink(top() / "elsewhere", repo() / ".gitignore");
    fs::create_directories(repo() / "sub" / ".gitignore");  // a folder, not a file
    // A linked ignore file and a folder of that name both count as absent. Lookups still have to
    // succeed, which the helper checks, and find no pattern.
    ExcludeRules excludes = rules(repo());
    EXPECT_EQ(decide(excludes, "x.md"), std::nullopt);
    EXPECT_EQ(decide(excludes, "sub/x.md"), std::nullopt);
}

TEST_F(RepositoryTest, CaseFoldingFollowsTheConfiguration) {
    write_file(repo() / ".gitignore", "*.md\n");
    // The setting is changed twice and the rules are prepared anew each time, so the same path and
    // pattern give opposite answers.
    git(repo(), {"config", "core.ignoreCase", "true"});
    EXPECT_TRUE(decide(*std::make_unique<ExcludeRules>(rules(repo())), "X.MD").has_value());
    git(repo(), {"config", "core.ignoreCase", "false"});
    EXPECT_FALSE(decide(*std::make_unique<ExcludeRules>(rules(repo())), "X.MD").has_value());
}

// A path with a leading, doubled or trailing slash or with a dot component is an error. It is
// neither tidied up nor reported as matching nothing.
TEST_F(RepositoryTest, OnlyPlainRelativePathsAreLookedUp) {
    ExcludeRules excludes = rules(repo());
    for (const std::string path : {"", "/x.md", "a//x.md", "../x.md", "a/./x.md", "a/"}) {
        EXPECT_FALSE(excludes.deciding_pattern(path).ok()) << path;
    }
}

}  // namespace
}  // namespace tovra::platform::git
