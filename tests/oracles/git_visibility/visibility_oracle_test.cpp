// Git visibility against the git command line on generated repositories: for every file, the
// index lookup agrees with `git ls-files` and the deciding exclude pattern (its text, line and
// source file) with `git check-ignore -v -n --no-index`; for every memory source that discovery
// finds, its tracking state is the one those two answers give.

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "generated_repositories.hpp"
#include "memory/source/collect_memory_sources.hpp"
#include "platform/git/excludes.hpp"
#include "platform/git/repository.hpp"
#include "support/git_repositories.hpp"

namespace tovra::oracles {
namespace {

using tovra::testing::git;
using tovra::testing::run_command;
using tovra::testing::TemporaryDirectory;
using tovra::testing::write_file;

// Gives the whole run one home folder, set up before the first test. It is static so that build()
// can reach the global excludes file in it without an instance.
class OracleEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { tovra::testing::isolate_git_environment(home()); }
    static fs::path home() { return folder_.path() / "home"; }

  private:
    static inline TemporaryDirectory folder_{"oracle-home"};
};
// Registered while statics are initialised, so no main of our own is needed. GoogleTest takes
// ownership of the environment and deletes it; the variable just gives the call a place to run.
[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new OracleEnvironment);

// Expects a NUL after each field, the last one included, as git's -z output has. Empty fields are
// kept: "a", NUL, NUL, "b", NUL gives "a", "" and "b". git_check_ignore counts on that, because a
// path without a pattern comes with three empty fields.
std::vector<std::string> split_nul(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\0', start);
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

// The counterpart of split_nul for git's standard input. A NUL as the end mark lets names with
// spaces, quotes or backslashes through without quoting.
std::string joined_nul(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += item;
        text.push_back('\0');
    }
    return text;
}

// What git says decides about one path: source file, line and pattern, all empty for none.
struct GitAnswer {
    std::string source;
    // Kept as the text git prints, so that "no pattern" can be empty; compare() turns our number
    // into text to match it.
    std::string line;
    std::string pattern;
};

// Asks about all files in one git process. With -n a path that no pattern matches is answered too,
// so a generated file missing from the map is an error; with --no-index tracked files are matched
// like the others.
std::map<std::string, GitAnswer> git_check_ignore(const fs::path& work_tree,
                                                  const std::vector<std::string>& files) {
    const auto result =
        run_command({"git", "check-ignore", "-v", "-n", "--no-index", "-z", "--stdin"}, work_tree,
                    joined_nul(files));
    // Status 1 only means that none of the paths is ignored, which a random repository may well
    // give; a fatal error has another status.
    EXPECT_TRUE(result.status == 0 || result.status == 1) << "git check-ignore failed";
    const std::vector<std::string> fields = split_nul(result.output);
    std::map<std::string, GitAnswer> answers;
    // An answer is four fields in the order source, line, pattern, path. The bound skips an
    // incomplete group at the end instead of reading past it.
    for (std::size_t i = 0; i + 3 < fields.size(); i += 4) {
        answers[fields[i + 3]] = GitAnswer{fields[i], fields[i + 1], fields[i + 2]};
    }
    return answers;
}

std::set<std::string> git_ls_files(const fs::path& work_tree) {
    const std::vector<std::string> files = split_nul(git(work_tree, {"ls-files", "-z"}));
    return {files.begin(), files.end()};
}

// Brings both sides' names of a pattern file to one form. Git names a .gitignore relative to the
// folder it runs in, here the work tree, while an absolute name stands as it is; links in the part
// that exists are resolved.
std::string canonical_source(const fs::path& work_tree, const std::string& source) {
    const fs::path path = fs::path(source).is_absolute() ? fs::path(source) : work_tree / source;
    return fs::weakly_canonical(path).string();
}

// The path with ASCII letters in lower case, as core.ignoreCase compares paths.
std::string folded(std::string text) {
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes outside ASCII.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

struct Scenario {
    std::uint64_t seed;
    bool linked;       // the files live in a linked work tree of the repository
    bool ignore_case;  // core.ignoreCase
};

struct BuiltRepository {
    fs::path work_tree;
    // The .git folder of the main repository, also when work_tree is a linked one: info/exclude is
    // read from here in both cases.
    std::string common_directory;
    std::vector<std::string> files;  // relative to the work tree
    std::string memory_root;         // the folder holding ".ai", relative to the work tree
};

// Builds the repository of one scenario.
BuiltRepository build(const Scenario& scenario, const fs::path& top) {
    // One generator serves all choices below, so the order of the draws is part of what a seed
    // means. A draw added or moved changes everything after it for that seed.
    Random random(scenario.seed);
    // The home folder outlives a scenario, and a new global excludes file is written in some
    // scenarios only. Without the removal, the rules of an earlier seed would still apply.
    fs::remove(OracleEnvironment::home() / ".config" / "git" / "ignore");
    const fs::path repo = top / "repo";
    git(top, {"init", "-q", repo.string()});
    fs::path work_tree = repo;
    // A work tree is added from a commit, hence the seed file. It also lands in the linked tree's
    // index, but it is not in the list of files, so it is never compared.
    if (scenario.linked) {
        write_file(repo / "seed.txt", "seed");
        git(repo, {"add", "-f", "seed.txt"});
        git(repo, {"commit", "-q", "-m", "seed"});
        work_tree = top / "linked";
        git(repo, {"worktree", "add", "-q", work_tree.string()});
    }
    if (scenario.ignore_case) {
        git(work_tree, {"config", "core.ignoreCase", "true"});
    }
    GeneratedTree tree = random_tree(random);
    // "sub" is not among the generated folder names, so the memory files cannot clash with the
    // random tree there.
    const std::string memory_root = random.chance(30) ? "sub" : "";
    for (const std::string& file : random_memory_files(random)) {
        tree.files.push_back(memory_root.empty() ? file : memory_root + "/" + file);
    }
    // Some folders get no file, yet they must exist before a link can be made in them below.
    for (const std::string& folder : tree.folders) {
        fs::create_directories(work_tree / folder);
    }
    for (const std::string& file : tree.files) {
        write_file(work_tree / file, file);
    }
    if (random.chance(70)) {
        write_file(work_tree / ".gitignore", random_pattern_file(random));
    }
    for (const std::string& folder : tree.folders) {
        // The second draw happens only when the first fails, so about 3 in 100 folders (5% of the
        // remaining 65%) get a link. A folder never gets both.
        if (random.chance(35)) {
            write_file(work_tree / folder / ".gitignore", random_pattern_file(random));
        } else if (random.chance(5)) {
            // Git never reads an ignore file in the work tree through a link.
            write_file(top / "outside-rules", "*\n");
            // The target excludes everything, so a reader that followed the link would find a
            // deciding pattern where git has none from this file.
            fs::create_symlink(top / "outside-rules", work_tree / folder / ".gitignore");
        }
    }
    // Written below repo and not below work_tree, since .git in a linked work tree is a file and
    // not a folder.
    if (random.chance(40)) {
        write_file(repo / ".git" / "info" / "exclude", random_pattern_file(random));
    }
    const fs::path global = OracleEnvironment::home() / ".config" / "git" / "ignore";
    if (random.chance(40)) {
        write_file(global, random_pattern_file(random));
    }
    // Under core.ignoreCase, paths that differ only by case are one file to Git: none of them is
    // tracked, so that the index has one answer for all of them.
    std::map<std::string, int> same_folded;
    for (const std::string& file : tree.files) {
        // With "README.md" and "readme.md" in one folder the count is 2, and neither may be
        // tracked when case is ignored.
        ++same_folded[folded(file)];
    }
    std::vector<std::string> tracked;
    for (const std::string& file : tree.files) {
        // The draw comes first, so it is made for each file whatever the scenario, and the case
        // setting does not shift later draws.
        if (random.chance(35) && (!scenario.ignore_case || same_folded[folded(file)] == 1)) {
            tracked.push_back(file);
        }
    }
    if (!tracked.empty()) {
        // The pathspecs are literal because names such as "q?.md" and "weird[1].md" would
        // otherwise work as patterns, and -f adds files that the ignore rules exclude. Nothing is
        // committed: ls-files reads the index.
        git(work_tree,
            {"--literal-pathspecs", "add", "-f", "--pathspec-from-file=-", "--pathspec-file-nul"},
            joined_nul(tracked));
    }
    return {work_tree, (repo / ".git").string(), std::move(tree.files), memory_root};
}

// Collects over all scenarios. Differences are gathered instead of failing at once, so one run
// shows how many there are and for which seeds.
struct Tally {
    std::size_t files = 0;
    std::size_t decided = 0;  // files for which some pattern decides
    std::size_t tracked = 0;
    std::size_t sources = 0;                   // memory sources classified
    std::map<std::string, std::size_t> cases;  // how often each kind of case came up
    std::vector<std::string> differences;
};

// What git's two answers make of a file's tracking state.
memory::source::GitTracking expected_tracking(const BuiltRepository& built, bool tracked,
                                              const GitAnswer& answer) {
    using memory::source::GitTracking;
    // The index goes first: a tracked file stays tracked whatever pattern matches it.
    if (tracked) {
        return GitTracking::tracked;
    }
    // A leading "!" takes the file back in. A pattern for a literal exclamation mark starts with a
    // backslash, so it is not mistaken for one.
    if (answer.pattern.empty() || answer.pattern.front() == '!') {
        return GitTracking::untracked;
    }
    const fs::path source = canonical_source(built.work_tree, answer.source);
    // In an ordinary repository this file lies below the work tree too, but it is not named
    // .gitignore; without this test it would end up as ignored_global.
    if (source == fs::weakly_canonical(fs::path(built.common_directory) / "info" / "exclude")) {
        return GitTracking::ignored_local;
    }
    // Works on the text of the paths alone. For a source docs/.gitignore in the work tree this
    // gives "docs/.gitignore", while a file in the home folder gives a path that starts with "..".
    const fs::path below = source.lexically_relative(built.work_tree);
    if (!below.empty() && *below.begin() != ".." && source.filename() == ".gitignore") {
        return GitTracking::ignored_repository;
    }
    return GitTracking::ignored_global;
}

// The root discovery is given: the memory root itself, a relative path to it or a link to it.
std::string discovery_root(const BuiltRepository& built, const fs::path& top, std::uint64_t seed) {
    const fs::path root =
        built.memory_root.empty() ? built.work_tree : built.work_tree / built.memory_root;
    switch (seed % 3) {
        case 0:
            return root.string();
        case 1:
            return fs::relative(root, fs::current_path()).string();
        default:
            // The link sits beside the work tree, not in it, so it adds no path to the repository.
            // The top folder is new for each scenario, so the name is free.
            fs::create_directory_symlink(root, top / "alias");
            return (top / "alias").string();
    }
}

// Goes from what discovery returns to git's answers; generated files that discovery does not
// return take no part. The tracked set must already be widened for core.ignoreCase, as compare()
// does before the call.
void compare_tracking(const Scenario& scenario, const BuiltRepository& built, const fs::path& top,
                      const std::map<std::string, GitAnswer>& answers,
                      const std::set<std::string>& tracked, Tally& tally) {
    const std::string where = "seed " + std::to_string(scenario.seed) + ": ";
    const memory::source::DiscoveryResult result =
        memory::source::collect_memory_sources(discovery_root(built, top, scenario.seed));
    auto check = [&](const std::string& relative, memory::source::GitTracking ours) {
        ++tally.sources;
        // Discovery names files relative to the memory root and git relative to the work tree:
        // with the root "sub", ".ai/x.md" is looked up as "sub/.ai/x.md".
        const std::string path =
            built.memory_root.empty() ? relative : built.memory_root + "/" + relative;
        const auto answer = answers.find(path);
        if (answer == answers.end()) {
            tally.differences.push_back(where + path + ": a source that was not generated");
            return;
        }
        const auto expected = expected_tracking(built, tracked.count(path) != 0, answer->second);
        // Counts git's state and not ours, so the coverage check at the end does not depend on our
        // answer being right.
        ++tally.cases["memory source " + std::string(memory::source::stored_text(expected))];
        if (ours != expected) {
            tally.differences.push_back(
                where + path + ": tracking " + std::string(memory::source::stored_text(ours)) +
                ", git says " + std::string(memory::source::stored_text(expected)));
        }
    };
    for (const auto& document : result.documents) {
        check(document.repository_relative_path, document.git_tracking);
    }
    for (const auto& file : result.skill_files) {
        check(file.repository_relative_path, file.git_tracking);
    }
}

// Returns void because the ASSERT macros need it; they leave this function only, and the test
// looks for the fatal failure itself.
void compare(const Scenario& scenario, Tally& tally) {
    TemporaryDirectory top("oracle-repository");
    const BuiltRepository built = build(scenario, top.path());
    auto repository = platform::git::Repository::discover(built.work_tree.string());
    ASSERT_TRUE(repository.ok());
    auto index = repository.value().index();
    ASSERT_TRUE(index.ok());
    auto rules = platform::git::ExcludeRules::prepare(repository.value());
    ASSERT_TRUE(rules.ok());

    const auto answers = git_check_ignore(built.work_tree, built.files);
    std::set<std::string> tracked = git_ls_files(built.work_tree);
    if (scenario.ignore_case) {
        // Under core.ignoreCase a path is tracked when the index holds it in any case (Git also
        // writes new entries with the case of folders already in the index).
        std::set<std::string> folded_tracked;
        for (const std::string& path : tracked) {
            folded_tracked.insert(folded(path));
        }
        for (const std::string& file : built.files) {
            // If the index holds "a/b.md" for the generated "A/b.md", the generated spelling is
            // added beside git's, so the lookups below can use the generated names as they are.
            if (folded_tracked.count(folded(file)) != 0) {
                tracked.insert(file);
            }
        }
    }
    const std::string where = "seed " + std::to_string(scenario.seed) + ": ";
    for (const std::string& file : built.files) {
        ++tally.files;
        const bool is_tracked = tracked.count(file) != 0;
        tally.tracked += is_tracked ? 1 : 0;
        // A difference here does not end the work on the file: its pattern is compared as well.
        if (index.value().contains(file) != is_tracked) {
            tally.differences.push_back(where + file + ": index lookup differs");
        }
        const auto ours = rules.value().deciding_pattern(file);
        ASSERT_TRUE(ours.ok()) << where << file;
        const auto answer = answers.find(file);
        ASSERT_NE(answer, answers.end()) << where << "git gave no answer for " << file;
        const GitAnswer& theirs = answer->second;
        const std::optional<platform::git::ExcludeMatch>& match = ours.value();
        // Covers the case where we find no pattern. The reverse, a match of ours where git has
        // none, shows further down, as git's empty pattern then differs from ours.
        if (!match) {
            if (!theirs.pattern.empty()) {
                tally.differences.push_back(where + file + ": git says " + theirs.source + ":" +
                                            theirs.line + ":" + theirs.pattern + ", we say none");
            }
            continue;
        }
        ++tally.decided;
        ++tally.cases[match->negated ? "negated pattern decides" : "excluding pattern decides"];
        // The paths asked about are all files, so a pattern ending in "/" can decide only through
        // a folder above: "notes/" for "notes/a.md".
        if (match->pattern.back() == '/') {
            ++tally.cases["a folder pattern decides for a file below"];
        }
        // Compares plain text, without resolving links. If our source were spelled differently,
        // this case would stay at zero and the coverage check would fail.
        if (scenario.linked && match->source == built.common_directory + "/info/exclude") {
            ++tally.cases["info/exclude of the common folder decides in a linked work tree"];
        }
        if (is_tracked) {
            ++tally.cases["a tracked file that a pattern matches"];
        }
        const std::string our_source =
            canonical_source(built.work_tree, match->source.value_or(""));
        // Text, line and file must all agree, since the same pattern can stand on several lines or
        // in several files.
        if (theirs.pattern != match->pattern || theirs.line != std::to_string(match->line) ||
            canonical_source(built.work_tree, theirs.source) != our_source) {
            tally.differences.push_back(where + file + ": git says " + theirs.source + ":" +
                                        theirs.line + ":" + theirs.pattern + ", we say " +
                                        our_source + ":" + std::to_string(match->line) + ":" +
                                        match->pattern);
        }
    }
    compare_tracking(scenario, built, top.path(), answers, tracked, tally);
}

TEST(GitVisibilityOracle, IndexLookupsExcludeDecisionsAndTrackingAgreeWithGit) {
    Tally tally;
    for (std::uint64_t seed = 1; seed <= 240; ++seed) {
        // The divisors 8, 7 and the 3 of discovery_root share no factor, so the settings meet in
        // all combinations within 168 seeds. Seeds 56, 112 and 168 are linked and ignore case,
        // with the root given as a link, a relative path and an absolute path.
        compare(Scenario{seed, seed % 8 == 0, seed % 7 == 0}, tally);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
    std::cout << "compared " << tally.files << " files in 240 repositories: " << tally.decided
              << " decided by a pattern, " << tally.tracked << " tracked; " << tally.sources
              << " memory sources classified\n";
    for (const auto& [name, count] : tally.cases) {
        std::cout << "  " << name << ": " << count << "\n";
    }
    // The generator must keep reaching every kind of case.
    for (const char* name :
         {"memory source tracked", "memory source ignored-repository",
          "memory source ignored-local", "memory source ignored-global", "memory source untracked",
          "negated pattern decides", "a folder pattern decides for a file below",
          "info/exclude of the common folder decides in a linked work tree",
          "a tracked file that a pattern matches"}) {
        // A case that never came up, or whose name is spelled differently where it is counted,
        // reads as zero here and fails.
        EXPECT_GT(tally.cases[name], 0u) << name;
    }
    // Prints at most 30 differences to keep the output readable; the check after it fails with the
    // full number.
    for (std::size_t i = 0; i < tally.differences.size() && i < 30; ++i) {
        ADD_FAILURE() << tally.differences[i];
    }
    EXPECT_EQ(tally.differences.size(), 0u);
}

}  // namespace
}  // namespace tovra::oracles
