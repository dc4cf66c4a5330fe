// Memory discovery on a generated repository against the command-line tools that do parts of its
// work: `find` (the walk), `sha256sum` (the digests) and `git ls-files` with `git check-ignore`
// (the Git visibility). Prints the best of several runs of each and the ratio.
//
//   build/bench/bench_memory_discovery [DOCUMENTS]

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "memory/source/collect_memory_sources.hpp"
#include "support/git_repositories.hpp"

namespace {

using tovra::testing::git;
using tovra::testing::run_command;
using tovra::testing::write_file;
namespace fs = std::filesystem;

// Runs `work` the given number of times and returns the shortest elapsed time in seconds, because
// interference from the rest of the machine can only lengthen a run. The clock is monotonic, so a
// change of the system time cannot distort a result.
template <class Work>
double best_seconds(Work work, int runs = 5) {
    double best = 1e100;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// Builds a timestamp for a file name: 1500 gives `20240117T120201_000000Z`. Days stop at 28, so
// the date exists in any month. Hour, minute and second act as digits of one number, so stamps
// differ for indexes below 86400.
std::string stamp(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "2024%02d%02dT%02d%02d%02d_000000Z", 1 + i % 12, 1 + i % 28,
                  i % 24, (i / 24) % 60, (i / 1440) % 60);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const int documents = argc > 1 ? std::atoi(argv[1]) : 2000;
    tovra::testing::TemporaryDirectory top("bench-memory");
    tovra::testing::isolate_git_environment(top.path() / "home");
    const fs::path repo = top.path() / "repo";
    git(top.path(), {"init", "-q", repo.string()});
    // Of these patterns only the `cache/` one matches generated files, namely the `data.bin` of
    // the skill bundles.
    write_file(repo / ".gitignore", "*.tmp\n.ai/knowledge/repo/skills/*/cache/\n!keep.md\n");
    std::vector<std::string> files;
    for (int i = 0; i < documents; ++i) {
        const std::string name = stamp(i) + "__NOTE-note-" + std::to_string(i) + ".md";
        files.push_back(".ai/knowledge/repo/notes/" + name);
        // Every tenth document brings a bundle of three files, so 2000 documents make 2600 files.
        if (i % 10 == 0) {
            const std::string bundle = ".ai/knowledge/repo/skills/skill-" + std::to_string(i) + "/";
            files.push_back(bundle + "SKILL.md");
            files.push_back(bundle + "tools/run.sh");
            files.push_back(bundle + "cache/data.bin");
        }
    }
    std::string text(4000, 'x');
    for (const std::string& file : files) {
        write_file(repo / file, "# " + file + "\n" + text);
    }
    std::string tracked;
    // Puts every second path in the index and leaves the others untracked. Ignored files land on
    // both sides: `skill-0/cache/data.bin` has position 3 and stays untracked, while that of
    // `skill-10` has position 16 and is added, which `git add` refuses without `-f`.
    for (std::size_t i = 0; i < files.size(); i += 2) {
        tracked += files[i] + '\0';
    }
    git(repo, {"add", "-f", "--pathspec-from-file=-", "--pathspec-file-nul"}, tracked);
    std::string all;
    for (const std::string& file : files) {
        all += file + '\0';
    }

    std::size_t found = 0;
    const double ours = best_seconds([&] {
        const auto result = tovra::memory::source::collect_memory_sources(repo.string());
        found = result.documents.size() + result.skill_files.size();
    });
    const double walk = best_seconds([&] { run_command({"find", ".ai", "-type", "f"}, repo); });
    const double hashing = best_seconds([&] {
        run_command({"sh", "-c", "find .ai -type f -print0 | xargs -0 sha256sum"}, repo);
    });
    // `--no-index` makes Git test tracked paths against the patterns too, and `-n` reports paths
    // that match none.
    const double visibility = best_seconds([&] {
        run_command({"git", "ls-files", "-z"}, repo);
        run_command({"git", "check-ignore", "-v", "-n", "--no-index", "-z", "--stdin"}, repo, all);
    });
    // The ratio leaves out the `find` time, since the hashing pipeline already contains a walk.
    // Below 1, discovery beats the tools together.
    std::cout << files.size() << " files, " << found << " sources discovered\n"
              << "collect_memory_sources:                 " << ours * 1e3 << " ms\n"
              << "find:                                   " << walk * 1e3 << " ms\n"
              << "find | sha256sum:                       " << hashing * 1e3 << " ms\n"
              << "git ls-files + git check-ignore:        " << visibility * 1e3 << " ms\n"
              << "ratio to sha256sum + git together:      " << ours / (hashing + visibility)
              << "\n";
}
