// Kills a process that is publishing a memory index at random moments and checks that the file
// at the target is always absent, the previous index byte for byte, or a complete new index.

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "memory/engine/detail/publication/database.hpp"
#include "memory/engine/detail/publication/lists.hpp"
#include "memory/engine/detail/publication/publishing.hpp"
#include "memory/engine/detail/publication/sections.hpp"
#include "memory/markdown/models.hpp"
#include "platform/sqlite/connection.hpp"
#include "support/temporary_tree.hpp"

namespace tovra::memory::engine::detail::publication {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The two constants give 60,000 list items. complete_generation expects exactly these numbers, so
// an index with fewer rows does not pass as complete.
constexpr int kDocuments = 3000;
constexpr int kItemsPerDocument = 20;

// A parsed document with one section and some list items (enough rows to take a while).
markdown::ParsedMarkdown generated_document(int number) {
    markdown::ParsedMarkdown parsed;
    parsed.raw_markdown = "# Document " + std::to_string(number) + "\n\n## Work\n\n";
    markdown::MarkdownSection section;
    section.heading_path = {"Document", "Work"};
    section.ordinal = 1;
    section.heading_ordinal = 2;
    for (int i = 0; i < kItemsPerDocument; ++i) {
        markdown::MarkdownListItem item;
        item.ordinal = static_cast<std::uint64_t>(i) + 1;
        // The start is taken before the item is appended and the end after its newline, so the
        // range covers one byte more than the item's own text. In document 0 the heading lines
        // take 23 bytes and the first item 34, which gives the range 23 to 58.
        item.range.start_byte = parsed.raw_markdown.size();
        item.raw_markdown = "- [ ] step " + std::to_string(i) + " of the generated work";
        // Drops the six characters of "- [ ] ".
        item.plain_text = item.raw_markdown.substr(6);
        item.checkbox = markdown::Checkbox{" ", markdown::CheckboxState::open};
        parsed.raw_markdown += item.raw_markdown + "\n";
        item.range.end_byte = parsed.raw_markdown.size();
        parsed.list_items.push_back(std::move(item));
    }
    // Filled in after the items, because the section's text and end byte take in all of them.
    section.raw_markdown = parsed.raw_markdown;
    section.plain_text = "Work";
    section.range.end_byte = parsed.raw_markdown.size();
    parsed.sections.push_back(std::move(section));
    return parsed;
}

// A build of the generated documents; `generation` marks which build produced an index.
Result<PublicationResult> generated_build(const std::string& path, int generation) {
    auto opened = open_index(path);
    if (!opened) {
        return failure(std::move(opened).error());
    }
    auto& db = opened.value();
    // The batch below points into this vector, so it must be complete before the first address is
    // taken and stay unchanged until both inserts are done. A later push_back could move the
    // documents and leave the pointers dangling.
    std::vector<markdown::ParsedMarkdown> documents;
    std::vector<std::string> identities;
    for (int d = 0; d < kDocuments; ++d) {
        documents.push_back(generated_document(d));
        identities.push_back("note:" + std::to_string(generation) + "-" + std::to_string(d));
    }
    std::vector<BatchDocument> batch;
    for (int d = 0; d < kDocuments; ++d) {
        const std::string& id = identities[d];
        // The identity goes into the statement unescaped, which works because it consists of
        // "note:", digits and a hyphen.
        if (!db.execute_script("INSERT INTO documents VALUES ('" + id +
                               "', 'note', NULL, NULL, "
                               "'active', '" +
                               id + "', '" + id +
                               "', 'b', 's', NULL, 'h', 1, 0, "
                               "NULL, 'tracked', 'valid', 0, 'raw', 'plain', 'T')")
                 .ok()) {
            return failure(MemoryIndexError::archive("document row"));
        }
        batch.push_back({identities[d], static_cast<std::uint64_t>(d), &documents[d]});
    }
    if (auto done = sections::insert(db, batch); !done) {
        return failure(std::move(done).error());
    }
    if (auto done = lists::insert(db, batch); !done) {
        return failure(std::move(done).error());
    }
    if (auto done = finish_index(db, true); !done) {
        return failure(std::move(done).error());
    }
    PublicationResult result;
    result.published = true;
    return result;
}

// A file that is missing or cannot be opened reads as an empty string.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The generation of a complete index at the path, or -1 when the file is not one.
int complete_generation(const std::string& path) {
    // Opened for reading only, so that the check cannot create a missing file and then take it for
    // an index.
    auto db = platform::sqlite::Connection::open(path, SQLITE_OPEN_READONLY);
    if (!db) {
        return -1;
    }
    // A single row answers everything. A missing table already makes the prepare or the step fail,
    // and group_concat joins all integrity messages, so the text is "ok" only when there is
    // nothing to report.
    auto check = db.value().prepare(
        "SELECT (SELECT group_concat(integrity_check) FROM pragma_integrity_check), "
        "(SELECT count(*) FROM documents), (SELECT count(*) FROM _list_items), "
        "(SELECT min(identity) FROM documents), (SELECT count(*) FROM meta)");
    if (!check || !check.value().step().ok()) {
        return -1;
    }
    auto& row = check.value();
    if (row.column_text(0) != "ok" || row.column_int(1) != kDocuments ||
        row.column_int(2) != kDocuments * kItemsPerDocument || row.column_int(4) != 1) {
        return -1;
    }
    // In generation 7 the identities run from "note:7-0" to "note:7-2999", and the smallest as
    // text is "note:7-0". Without its first five characters that is "7-0", and stoi stops at the
    // hyphen and returns 7.
    const std::string first(row.column_text(3));  // "note:<generation>-0"
    return std::stoi(first.substr(5));
}

// Runs one publication in a child process; kills it after `delay` unless it ends before.
bool run_child(const std::string& database_path, int generation, Clock::duration delay) {
    const pid_t child = ::fork();
    // The child must end in _exit: returning would let it carry on with the test run, and a normal
    // exit would flush output buffers and run exit handlers copied from the parent.
    if (child == 0) {
        const auto published = publish(database_path, [generation](const std::string& path) {
            return generated_build(path, generation);
        });
        ::_exit(published.ok() ? 0 : 1);
    }
    const auto deadline = Clock::now() + delay;
    int status = 0;
    // With WNOHANG the call returns 0 while the child still runs. Once the deadline has passed,
    // the child is killed and then waited for, so no zombie is left and `status` is set on both
    // ways out.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // True only for a publication that ended by itself with success. A child that finished just
    // before the kill still counts, because the signal no longer changes its exit status.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(CrashSafety, AKilledPublicationNeverLeavesAPartialIndex) {
    testing_support::TemporaryTree tree("crash");
    const std::string database = tree.path("index.db");

    // One undisturbed run sets the time scale of the kills.
    const auto started = Clock::now();
    // The minute is only an upper limit; this run has to finish and leaves generation 0 as the
    // index that the first trial tries to replace.
    ASSERT_TRUE(run_child(database, 0, std::chrono::seconds(60)));
    const auto full = Clock::now() - started;
    ASSERT_EQ(complete_generation(database), 0);

    std::mt19937_64 random(20240611);
    // The delays reach to 1.2 times the undisturbed run, so kills can fall anywhere in a
    // publication and some children get to finish. A run of 500 ms gives delays from 0 to 600 ms.
    std::uniform_int_distribution<std::int64_t> moment(0, full.count() * 6 / 5);
    int completed = 0, killed = 0, unchanged = 0, replaced = 0, mismatches = 0, leftovers = 0;
    const int trials = 60;
    for (int trial = 1; trial <= trials; ++trial) {
        const std::string before = read(database);
        const int generation_before = complete_generation(database);
        const bool finished = run_child(database, trial, Clock::duration(moment(random)));
        (finished ? completed : killed)++;
        const std::string after = read(database);
        const int generation = complete_generation(database);
        // An index exists before the trials, so a file that has disappeared is a mismatch here: it
        // reads as empty and its generation is -1.
        if (after == before) {
            ++unchanged;
        } else if (generation == trial) {
            // This does not ask whether the child finished: one killed between the replacement and
            // its exit counts as both killed and replaced.
            ++replaced;
        } else {
            ++mismatches;
            ADD_FAILURE() << "trial " << trial << ": neither the old index (generation "
                          << generation_before << ") nor a complete new one";
        }
        if (finished) {
            EXPECT_EQ(generation, trial);
        }
        // A killed build may leave its temporary files. They are counted for the report without
        // failing the test, and removed so that the next trial starts with the index alone.
        for (const auto& entry : fs::directory_iterator(tree.root())) {
            if (entry.path().filename() != "index.db") {
                ++leftovers;
                fs::remove(entry.path());
            }
        }
    }
    std::printf(
        "crash safety: %d trials, %d completed, %d killed, %d unchanged, %d replaced, "
        "%d mismatches, %d temporary files left behind; one build %.0f ms\n",
        trials, completed, killed, unchanged, replaced, mismatches, leftovers,
        std::chrono::duration<double, std::milli>(full).count());
    EXPECT_EQ(mismatches, 0);
    // Without a single kill the trials would have shown nothing about interrupted publications.
    EXPECT_GT(killed, 0);
}

}  // namespace
}  // namespace tovra::memory::engine::detail::publication
