/*
 * Builds real Git repositories in temporary folders, runs the collection over them and compares
 * the tracking state given to each record. The fixture starts every test with the same five
 * untracked files, and a test then changes ignore files, the index or the layout before collecting
 * again. The home folder is shared by the whole program, so global ignore rules left there have to
 * be cleared between tests. The last test skips collection and classifies single paths directly.
 */
#include <gtest/gtest.h>

#include "memory/source/classify.hpp"
#include "memory/source/detail/git_tracking.hpp"
#include "memory_tree.hpp"

namespace tovra::memory::source {
namespace {

using tovra::testing::git;
using tovra::testing::TemporaryDirectory;
using tovra::testing::write_file;

// A private home for every test of this program, so the user's Git settings never interfere.
class GitEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { tovra::testing::isolate_git_environment(home()); }
    static fs::path home() { return folder_.path() / "home"; }

  private:
    // Static, so that fixtures can reach the home path through the class without holding the
    // environment object.
    static inline TemporaryDirectory folder_{"memory-git-home"};
};
// Initialising this constant registers the environment before the tests run; its value is read
// nowhere. GoogleTest takes ownership of the object and deletes it, so it must not be deleted
// here.
[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GitEnvironment);

const std::string kNote = ".ai/knowledge/repo/notes/" + kStamp + "__NOTE-a.md";
// The name ends in keep.md so that a negated pattern can pick out this note alone.
const std::string kKeep = ".ai/knowledge/repo/notes/20240102T000000_000000Z__NOTE-keep.md";
const std::string kArchived =
    ".ai/_archive/knowledge/repo/notes/20240103T000000_000000Z__NOTE-b.md";
const std::string kSkill = ".ai/knowledge/repo/skills/s/SKILL.md";
const std::string kSupport = ".ai/knowledge/repo/skills/s/tools/run.sh";

// GoogleTest makes a new fixture object for each test, hence a new tree. The repository sits one
// level below the tree's root, which leaves room beside it for a symlink and a bare repository
// outside the work tree.
class GitTrackingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The home outlives a single test, so a global ignore file from an earlier one would
        // otherwise change the states here.
        fs::remove_all(GitEnvironment::home() / ".config");
        git(tree_.root(), {"init", "-q", "repo"});
        for (const std::string& path : {kNote, kKeep, kArchived, kSkill, kSupport}) {
            tree_.file("repo/" + path);
        }
    }

    fs::path repo() const { return tree_.at("repo"); }

    // The tracking of every record, by repository-relative path.
    std::map<std::string, GitTracking> tracking(const std::string& root) const {
        // Documents and skill files arrive in separate lists and are merged under their paths. A
        // lookup with at() therefore also fails the test when a file was not discovered.
        const DiscoveryResult result = collect_memory_sources(root);
        std::map<std::string, GitTracking> states;
        for (const DiscoveredDocument& document : result.documents) {
            states[document.repository_relative_path] = document.git_tracking;
        }
        for (const DiscoveredSkillFile& file : result.skill_files) {
            states[file.repository_relative_path] = file.git_tracking;
        }
        return states;
    }
    std::map<std::string, GitTracking> tracking() const { return tracking(repo().string()); }

    MemoryTree tree_{"memory-git"};
};

TEST_F(GitTrackingTest, UntrackedUntilAddedEvenWhenAPatternMatches) {
    // Git lets the last matching pattern decide, so the second line takes the keep note out again.
    // The shell script matches neither pattern and stays untracked.
    write_file(repo() / ".gitignore", "*.md\n!*keep.md\n");
    // Force is needed because Git refuses to add an ignored path. Once in the index, the note
    // counts as tracked although the pattern still matches it.
    git(repo(), {"add", "-f", kNote});
    const auto states = tracking();
    EXPECT_EQ(states.at(kNote), GitTracking::tracked);
    EXPECT_EQ(states.at(kKeep), GitTracking::untracked);
    EXPECT_EQ(states.at(kArchived), GitTracking::ignored_repository);
    EXPECT_EQ(states.at(kSkill), GitTracking::ignored_repository);
    EXPECT_EQ(states.at(kSupport), GitTracking::untracked);
}

// The same pattern is moved from one ignore file to another, and the state must follow the file
// that holds it.
TEST_F(GitTrackingTest, TheKindOfFileThatExcludesDecides) {
    const std::map<std::string, GitTracking> none = tracking();
    for (const auto& [path, state] : none) {
        EXPECT_EQ(state, GitTracking::untracked) << path;
    }

    write_file(repo() / ".git" / "info" / "exclude", ".ai/\n");
    for (const auto& [path, state] : tracking()) {
        EXPECT_EQ(state, GitTracking::ignored_local) << path;
    }

    // Removed first, since Git ranks this file above the global one and would still report a local
    // exclusion.
    fs::remove(repo() / ".git" / "info" / "exclude");
    write_file(GitEnvironment::home() / ".config" / "git" / "ignore", ".ai/\n");
    for (const auto& [path, state] : tracking()) {
        EXPECT_EQ(state, GitTracking::ignored_global) << path;
    }

    // The global file is still present at this point, so this also checks that the repository's
    // own ignore file takes precedence.
    write_file(repo() / ".gitignore", ".ai/\n");
    for (const auto& [path, state] : tracking()) {
        EXPECT_EQ(state, GitTracking::ignored_repository) << path;
    }

    // Another ignore file inside the work tree, named in the configuration.
    fs::remove(repo() / ".gitignore");
    fs::remove(GitEnvironment::home() / ".config" / "git" / "ignore");
    write_file(repo() / "rules.txt", "*.sh\n");
    git(repo(), {"config", "core.excludesFile", "rules.txt"});
    // The role of the file counts, not its place: rules.txt lies in the work tree but acts as the
    // configured excludes file.
    EXPECT_EQ(tracking().at(kSupport), GitTracking::ignored_global);
}

TEST_F(GitTrackingTest, ARootAnywhereInTheWorkTreeAndReachedAnyWayAnswersAlike) {
    write_file(repo() / ".gitignore", "notes/\n");
    git(repo(), {"add", "-f", kSkill});
    fs::create_directories(repo() / "sub");
    fs::rename(repo() / ".ai", repo() / "sub" / ".ai");
    // Stages the files at their new place under sub. The pattern has no leading slash, so it
    // matches a notes folder at any depth and both notes are left out.
    git(repo(), {"add", "-A"});
    fs::create_directory_symlink(repo(), tree_.at("alias"));

    // The keys still begin with .ai although the folder now lies under sub, so record paths are
    // relative to the given root and not to the top of the work tree.
    const auto canonical = tracking((repo() / "sub").string());
    EXPECT_EQ(canonical.at(kSkill), GitTracking::tracked);
    EXPECT_EQ(canonical.at(kSupport), GitTracking::tracked);
    EXPECT_EQ(canonical.at(kNote), GitTracking::ignored_repository);
    const std::string relative = fs::relative(repo() / "sub", fs::current_path()).string();
    // The spellings cover a relative path, a trailing slash, a symlinked parent and a detour
    // through the parent folder. Whole maps are compared, so the record paths must agree as well
    // as the states.
    for (const std::string& root :
         {relative, relative + "/", (tree_.at("alias") / "sub").string(), relative + "/../sub"}) {
        EXPECT_EQ(tracking(root), canonical) << root;
    }
}

TEST_F(GitTrackingTest, OutsideAnyWorkTreeNothingIsKnown) {
    // A bare repository has Git data but no work tree, so finding a repository is not enough to
    // give a state.
    git(tree_.root(), {"init", "-q", "--bare", "bare.git"});
    tree_.file("bare.git/.ai/knowledge/repo/notes/" + kStamp + "__NOTE-a.md");
    for (const auto& [path, state] : tracking(tree_.at("bare.git").string())) {
        EXPECT_EQ(state, GitTracking::unavailable) << path;
    }
    fs::remove_all(repo() / ".git");
    for (const auto& [path, state] : tracking()) {
        EXPECT_EQ(state, GitTracking::unavailable) << path;
    }
}

TEST(ClassifyPath, PathsOutsideTheRootAreUnavailable) {
    const MemoryTree tree{"memory-classify"};
    git(tree.root(), {"init", "-q", "repo"});
    auto context = detail::open_git_classification(tree.at("repo").string());
    // The optional is dereferenced below, so the test must stop here if no context was opened.
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ(classify_path(*context, tree.at("elsewhere/x.md").string()),
              GitTracking::unavailable);
    EXPECT_EQ(classify_path(*context, tree.at("repo").string()), GitTracking::unavailable);
    // This text begins with the root's path but leads out of it, so comparing prefixes without
    // resolving the dots would give the wrong answer. The root itself has no state either, and the
    // last path shows that a file need not exist to be untracked.
    EXPECT_EQ(classify_path(*context, tree.at("repo/../x.md").string()), GitTracking::unavailable);
    EXPECT_EQ(classify_path(*context, tree.at("repo/x.md").string()), GitTracking::untracked);
}

}  // namespace
}  // namespace tovra::memory::source
