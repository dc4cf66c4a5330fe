/*
 * Archives parts of a small memory repository while single steps are made to fail, and checks that
 * no document is lost or overwritten. The fixture builds the tree and its index and keeps the list
 * of paths that can be requested. Most faults come in through a hook given to archive_memory,
 * which is called with a step and a move number: returning 0 lets the step go on, an errno value
 * makes it fail. Snapshots of the tree and the index bytes, taken before and after, show whether a
 * rollback was complete. The last test calls the checks that precede the moves directly.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/engine/archival/archive_memory.hpp"
#include "memory/engine/archival/detail/moving.hpp"
#include "memory/engine/archival/detail/selection.hpp"
#include "memory/engine/publication/rebuild_memory_index.hpp"
#include "memory/engine/synchronization/sync_memory_index.hpp"
#include "memory/source/collect_memory_sources.hpp"
#include "support/temporary_tree.hpp"

namespace tovra::memory::engine::archival::detail {
namespace {

namespace fs = std::filesystem;

// Gives an empty string when the file cannot be opened.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry below the root, with its type and its content or link target.
std::map<std::string, std::string> tree_of(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path& path = it->path();
        const std::string relative = fs::relative(path, root).string();
        // Links have to be tested first, since is_directory follows them and would record a link
        // to a folder as a folder.
        if (it->is_symlink()) {
            entries[relative] = "link " + fs::read_symlink(path).string();
        } else if (it->is_directory()) {
            entries[relative] = "folder";
        } else {
            entries[relative] = "file " + read(path);
        }
    }
    return entries;
}

// A memory folder of finished tasks, notes and skill bundles, each document's text unique, and
// its index.
class ArchiveFaults : public ::testing::Test {
  protected:
    // The order of creation matters to the tests: the twelve tasks come first in `requestable_`,
    // then the four notes, then the two skill bundles. Tasks 0, 3, 6 and 9 are cancelled, the
    // others completed.
    ArchiveFaults() : tree_("archive-faults") {
        for (int number = 0; number < 12; ++number) {
            const std::string stamp = "20240101T0000" + two(number) + "_000000Z";
            const char* lifecycle = number % 3 == 0 ? "cancelled" : "completed";
            add(std::string(".ai/tasks/") + lifecycle + "/" + stamp + "__CHORE-t" + two(number) +
                ".md");
        }
        for (int number = 20; number < 24; ++number) {
            add(".ai/knowledge/repo/notes/20240101T0000" + two(number) + "_000000Z__NOTE-n" +
                two(number) + ".md");
        }
        for (const char* skill : {"deploy", "review"}) {
            const std::string bundle = std::string(".ai/knowledge/repo/skills/") + skill;
            tree_.file(bundle + "/SKILL.md", std::string("# Skill ") + skill + "\n");
            tree_.file(bundle + "/scripts/run.sh", std::string("run ") + skill + "\n");
            // A skill is requested by its folder, so SKILL.md and the script move together.
            requestable_.push_back(bundle);
        }
        // The archive folder for completed tasks exists from the start, while the one for
        // cancelled tasks does not, so moves meet both cases. A rollback that removed this empty
        // folder would show up in the comparison.
        tree_.directory(".ai/_archive/tasks/completed");
        database_ = tree_.path("index/memory.db");
        // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(publication::rebuild_memory_index(tree_.path(), database_).ok());
    }

    // Pads to two digits, so 7 gives "07"; meant for 0 to 99, which keeps the stamps equally long.
    static std::string two(int number) { return (number < 10 ? "0" : "") + std::to_string(number); }

    // The text names the file's own path, so two documents that got swapped would be noticed.
    void add(const std::string& relative) {
        tree_.file(relative, "# Title of " + relative + "\n\nText.\n");
        requestable_.push_back(relative);
    }

    // An empty `database` stands for the index of the fixture.
    MemoryArchiveRequest request(std::vector<std::string> paths, std::string database = {}) const {
        MemoryArchiveRequest request;
        request.repository_root = tree_.path();
        request.database_path = database.empty() ? database_ : database;
        request.requested_paths = std::move(paths);
        request.confirmed = true;
        return request;
    }

    // Whether every document and skill file of the memory is still found exactly once.
    std::size_t sources() const {
        const auto found = source::collect_memory_sources(tree_.path());
        return found.documents.size() + found.skill_files.size();
    }

    testing_support::TemporaryTree tree_;
    std::string database_;
    // Paths relative to the root: a file for a document, a folder for a skill bundle.
    std::vector<std::string> requestable_;
};

// The destination of the move of `path`.
std::string destination_of(const std::string& path) {
    // ".ai/tasks/completed/x.md" becomes ".ai/_archive/tasks/completed/x.md".
    return ".ai/_archive/" + path.substr(std::string(".ai/").size());
}

TEST_F(ArchiveFaults, EveryFailureLeavesTreeAndIndexAsTheyWere) {
    // `kinds` is the number of faults, not a fault; 48 trials run each of the four twelve times.
    // `names` must keep the same order.
    enum Fault { race, unwritable, failing_move, failing_sync, kinds };
    const char* const names[] = {"destination appears", "unwritable folder", "k-th move fails",
                                 "synchronisation fails"};
    std::mt19937 random(20240611);
    const std::size_t all_sources = sources();
    int trials = 0;
    int rollbacks = 0;
    int mismatches = 0;
    for (int trial = 0; trial < 48; ++trial) {
        const auto fault = static_cast<Fault>(trial % kinds);
        std::vector<std::string> paths = requestable_;
        std::shuffle(paths.begin(), paths.end(), random);
        // Two to six paths, in shuffled order.
        paths.resize(2 + random() % 5);
        std::vector<std::string> in_order = paths;  // the order the moves are made in
        std::sort(in_order.begin(), in_order.end(),
                  [](const auto& a, const auto& b) { return component_order_less(a, b); });
        // A position in `in_order`, not in `paths`, because the hook numbers the moves in the
        // order they are made.
        const std::size_t k = random() % paths.size();
        const auto before = tree_of(tree_.root());
        const std::string index_before = read(database_);
        std::string intruder;
        int undone = 0;
        const StepHook hook = [&](MoveStep step, std::size_t move) -> int {
            // Undo steps always go through here, so whatever differs afterwards is not due to a
            // disturbed rollback.
            if (step == MoveStep::undo) {
                ++undone;
                return 0;
            }
            if (move != k) {
                return 0;
            }
            // The hook still returns 0 after placing the file, so the failure has to come from the
            // rename finding its destination taken.
            if (fault == race && step == MoveStep::rename) {
                // Someone puts a file where the move is about to go, after the checks ran.
                intruder = destination_of(in_order[k]);
                tree_.file(intruder, "someone else's");
            }
            if (fault == unwritable && step == MoveStep::create_directory) {
                return EACCES;
            }
            return fault == failing_move && step == MoveStep::rename ? EIO : 0;
        };
        // This path uses the index file as if it were a folder, so no database can be opened
        // there. The hook lets all moves pass for this fault.
        const std::string database =
            fault == failing_sync ? tree_.path("index/memory.db/inside.db") : database_;
        auto archived = archive_memory(request(paths, database), hook);
        ++trials;
        if (archived.ok()) {
            ++mismatches;
            ADD_FAILURE() << names[fault] << ": the archival succeeded";
            continue;
        }
        // Counts only trials with at least one undo step; a fault at the first move may leave
        // nothing to undo.
        rollbacks += undone > 0 ? 1 : 0;
        auto after = tree_of(tree_.root());
        if (!intruder.empty()) {
            // A missing entry reads as an empty string here and so counts as replaced too. The
            // entry this lookup adds does no harm, as `after` is read again below.
            if (after[intruder] != "file someone else's") {
                ++mismatches;
                ADD_FAILURE() << "the file that appeared at the destination was replaced";
            }
            // The intruder kept the folders made for it; they go with it.
            fs::remove(tree_.path(intruder));
            after = tree_of(tree_.root());
            // Only new folders are forgiven, and only in trials with an intruder; for the other
            // faults a folder left behind is a mismatch.
            std::erase_if(after, [&](const auto& entry) {
                return entry.second == "folder" && !before.contains(entry.first);
            });
        }
        if (after != before || read(database_) != index_before || sources() != all_sources) {
            ++mismatches;
            ADD_FAILURE() << names[fault] << " at move " << k << ": " << archived.error().message();
        }
    }
    std::printf("archive faults: %d trials, %d rollbacks, %d mismatches\n", trials, rollbacks,
                mismatches);
    EXPECT_EQ(mismatches, 0);
    // More than 24 of the 48 trials must have undone something, or the test would say little about
    // rollbacks.
    EXPECT_GT(rollbacks, trials / 2);
}

TEST_F(ArchiveFaults, AnUndoingThatFailsLosesNothing) {
    std::vector<std::string> paths(requestable_.begin(), requestable_.begin() + 4);
    std::sort(paths.begin(), paths.end(),
              [](const auto& a, const auto& b) { return component_order_less(a, b); });
    const std::size_t all_sources = sources();
    // Moves count from 0: moves 0, 1 and 2 are made and move 3 fails. The undoing runs backwards,
    // puts move 2 back and fails at move 1, which leaves moves 0 and 1 in the archive.
    auto archived = archive_memory(request(paths), [](MoveStep step, std::size_t move) {
        if (step == MoveStep::rename && move == 3) {
            return EIO;
        }
        return step == MoveStep::undo && move == 1 ? EIO : 0;
    });
    ASSERT_FALSE(archived.ok());
    EXPECT_EQ(archived.error().message(),
              "memory archive failed: move " + paths[3] +
                  " failed: Input/output error; rollback also failed: Input/output error");
    // The third move was undone; the first two stay made, each document still there once.
    for (std::size_t index = 0; index < paths.size(); ++index) {
        const bool moved = index < 2;
        // Together the two checks require each document at exactly one of its two places.
        EXPECT_EQ(fs::exists(tree_.path(paths[index])), !moved) << paths[index];
        EXPECT_EQ(fs::exists(tree_.path(destination_of(paths[index]))), moved) << paths[index];
    }
    const auto found = source::collect_memory_sources(tree_.path());
    EXPECT_TRUE(found.diagnostics.empty());
    EXPECT_EQ(found.documents.size() + found.skill_files.size(), all_sources);
    // The next synchronisation takes the moves in, and the one after finds nothing to do.
    auto synced = synchronization::sync_memory_index(tree_.path(), database_);
    ASSERT_TRUE(synced.ok());
    EXPECT_EQ(synced.value().moved, 2U);
    auto again = synchronization::sync_memory_index(tree_.path(), database_);
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(again.value().rebuilt);
}

TEST_F(ArchiveFaults, MovesNeverLeaveTheTreeThroughALink) {
    testing_support::TemporaryTree outside("archive-outside");
    // The archive's task folder swapped for a link to a folder outside, after the checks.
    const std::string task = requestable_[1];
    // Task 1 is a completed one, so its archive folder already exists and can be swapped.
    const std::string folder = fs::path(destination_of(task)).parent_path().string();
    auto archived = archive_memory(request({task}), [&](MoveStep step, std::size_t) {
        if (step == MoveStep::create_directory) {
            fs::remove_all(tree_.path(folder));
            fs::create_symlink(outside.path(), tree_.path(folder));
        }
        // Returning 0 lets the real step run into the link; the error expected below is its own,
        // not one made up by the hook.
        return 0;
    });
    ASSERT_FALSE(archived.ok());
    EXPECT_EQ(archived.error().message(),
              "create archive directory " +
                  fs::path(tree_.path(destination_of(task))).parent_path().string() +
                  ": Not a directory");
    // Nothing may have arrived through the link, and the task must still be at its source.
    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_TRUE(fs::exists(tree_.path(task)));
}

TEST_F(ArchiveFaults, ChecksFindGoneSourcesAndTakenDestinations) {
    const auto discovered = source::collect_memory_sources(tree_.path());
    std::vector<PlannedMove> moves;
    for (const auto& document : discovered.documents) {
        auto move = document_move(tree_.path(), document);
        ASSERT_TRUE(move.ok());
        moves.push_back(std::move(move).value());
    }
    auto root = platform::files::Directory::open(tree_.path());
    ASSERT_TRUE(root.ok());
    EXPECT_TRUE(check_moves(root.value(), moves).ok());
    // `task` and `bundle` refer into `moves`, so the vector must not grow from here on.
    const PlannedMove& task = moves.back();  // ".ai/tasks" sorts last
    const PlannedMove& bundle =
        *std::find_if(moves.begin(), moves.end(), [](const auto& move) { return move.bundle; });
    ASSERT_FALSE(task.bundle);
    // Each call checks the full list of moves again, so the tree must hold one obstacle at a time;
    // that is why each destination is cleared before the next case.
    const auto refused = [&](const std::string& message) {
        auto checked = check_moves(root.value(), moves);
        ASSERT_FALSE(checked.ok());
        EXPECT_EQ(checked.error().message(), "memory archive failed: " + message);
    };
    // Any entry at a destination is taken, a dangling link included.
    fs::create_directories(tree_.path(bundle.destination_text));
    refused("archive destination already exists: " + bundle.destination_text);
    fs::remove(tree_.path(bundle.destination_text));
    // A check that followed the link would find nothing at its end and take the destination for
    // free.
    fs::create_symlink("nowhere", tree_.path(bundle.destination_text));
    refused("archive destination already exists: " + bundle.destination_text);
    fs::remove(tree_.path(bundle.destination_text));
    // A source that is gone, or no longer what was discovered, is gone.
    const std::string kept = tree_.path("kept");
    fs::rename(tree_.path(task.source_text), kept);
    refused("source no longer exists: " + task.source_text);
    // The path now leads to the same content again, but through a link instead of the file that
    // was discovered, so it must still be refused.
    fs::create_symlink(kept, tree_.path(task.source_text));
    refused("source no longer exists: " + task.source_text);
}

}  // namespace
}  // namespace tovra::memory::engine::archival::detail
