/*
 * Checks, value by value, the rows that insert_documents and insert_skill_files write into a
 * schema database. Two builders make a well-filled task and a sparse skill, so that one batch
 * covers both set and unset fields, and the tests read the tables back as text, where an SQL null
 * shows as NULL. Documents must go in before the skill files that name them, because the foreign
 * key from a skill file to its skill is enforced. Each test ends with a refused insert and its
 * exact error text.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/engine/index_fixture.hpp"
#include "memory/engine/parsed_fixture.hpp"
#include "memory/engine/publication/detail/document_rows.hpp"
#include "memory/engine/publication/detail/skill_file_rows.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using engine::testing::ParsedBuilder;
using engine::testing::rows;
using engine::testing::schema_database;
using Rows = std::vector<engine::testing::Row>;

source::DiscoveredDocument task(std::string identity, std::string path) {
    source::DiscoveredDocument document;
    document.identity = std::move(identity);
    document.repository_relative_path = path;
    document.filesystem_path = "/repo/" + path;
    // With no slash in the path, rfind gives npos, npos + 1 wraps to 0 and the whole path becomes
    // the basename.
    document.basename = path.substr(path.rfind('/') + 1);
    document.slug = "add-index";
    document.content_sha256 = std::string(64, 'a');
    // Seconds and nanoseconds end up in one integer column: 1700000000 s and 5 ns are stored as
    // 1700000000000000005, and the change time of -1 s as -1000000000.
    document.modified_at = {1700000000, 5};
    document.changed_at = source::TimePoint{-1, 0};
    document.byte_size = 120;
    document.creation_timestamp = "20240229T235959_000001Z";
    document.artifact_kind = source::ArtifactKind::task;
    document.lifecycle = source::TaskLifecycle::in_progress;
    document.git_tracking = source::GitTracking::ignored_local;
    document.task_category = source::TaskCategory::performance;
    return document;
}

// Leaves the size, times, lifecycle, category and creation timestamp unset, so its row shows what
// is written for defaults: 0 for the size and the modification time, NULL for the others.
source::DiscoveredDocument skill(std::string name) {
    source::DiscoveredDocument document;
    document.identity = "skill:" + name;
    document.repository_relative_path = ".ai/knowledge/repo/skills/" + name + "/SKILL.md";
    // The byte FF cannot occur in UTF-8. The stored path is expected to hold the replacement
    // character, bytes EF BF BD, in its place.
    document.filesystem_path = "/repo/\xFF/" + document.repository_relative_path;
    document.basename = "SKILL.md";
    document.slug = name;
    document.content_sha256 = std::string(64, 'b');
    document.archived = true;
    document.artifact_kind = source::ArtifactKind::skill;
    return document;
}

TEST(DocumentRows, ValidAndInvalidDocumentsWithTheirKeys) {
    auto db = schema_database();
    ParsedBuilder parsed("# Title\n\nText\n");
    parsed.parsed().plain_text = "Title Text";
    parsed.parsed().title = "Title";
    const auto a = task("task:20240229T235959_000001Z",
                        ".ai/tasks/in-progress/20240229T235959_000001Z__PERF-add-index.md");
    const auto b = skill("lint");
    // A row is a document, its parsed content, its key and its diagnostic count. Null content
    // makes the status invalid and leaves the markdown, plain text and title NULL.
    const DocumentRow batch[] = {{&a, &parsed.parsed(), 7, 0}, {&b, nullptr, 8, 1}};
    const auto written = insert_documents(db, batch);
    ASSERT_TRUE(written.ok()) << written.error().message();
    // Ordering by identity puts the skill first, although it was inserted second.
    EXPECT_EQ(rows(db, "SELECT * FROM documents ORDER BY identity"),
              (Rows{
                  {"skill:lint",
                   "skill",
                   "NULL",
                   "NULL",
                   "archived",
                   ".ai/knowledge/repo/skills/lint/SKILL.md",
                   "/repo/\xEF\xBF\xBD/.ai/knowledge/repo/skills/lint/SKILL.md",
                   "SKILL.md",
                   "lint",
                   "NULL",
                   std::string(64, 'b'),
                   "0",
                   "0",
                   "NULL",
                   "unavailable",
                   "invalid",
                   "1",
                   "NULL",
                   "NULL",
                   "NULL"},
                  {"task:20240229T235959_000001Z",
                   "task",
                   "performance",
                   "in-progress",
                   "active",
                   ".ai/tasks/in-progress/20240229T235959_000001Z__PERF-add-index.md",
                   "/repo/.ai/tasks/in-progress/20240229T235959_000001Z__PERF-add-index.md",
                   "20240229T235959_000001Z__PERF-add-index.md",
                   "add-index",
                   "20240229T235959_000001Z",
                   std::string(64, 'a'),
                   "120",
                   "1700000000000000005",
                   "-1000000000",
                   "ignored-local",
                   "valid",
                   "0",
                   "# Title\n\nText\n",
                   "Title Text",
                   "Title"},
              }));
    // The keys are the caller's 7 and 8, not numbers given out by the insert.
    EXPECT_EQ(rows(db, "SELECT * FROM _document_keys"),
              (Rows{{"7", "task:20240229T235959_000001Z"}, {"8", "skill:lint"}}));
    // The rows above are compared as text, which cannot tell the integer 120 from the string
    // "120", so the storage class is checked separately.
    EXPECT_EQ(rows(db, "SELECT typeof(modified_at_ns), typeof(byte_size) FROM documents LIMIT 1"),
              (Rows{{"integer", "integer"}}));

    // A second document of the same identity fails the key: the build cannot go on.
    auto moved = task("task:20240229T235959_000001Z", ".ai/tasks/completed/x.md");
    // The path and the key 9 are new, so the identity is the only value that collides.
    const DocumentRow duplicate[] = {{&moved, nullptr, 9, 0}};
    const auto refused = insert_documents(db, duplicate);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(),
              "insert document: UNIQUE constraint failed: documents.identity");
}

TEST(SkillFileRows, ArchivedFilesAreNotInstallable) {
    auto db = schema_database();
    const auto b = skill("lint");
    // The skill's own row must exist before its files, or the foreign key would refuse them.
    const DocumentRow batch[] = {{&b, nullptr, 0, 0}};
    ASSERT_TRUE(insert_documents(db, batch).ok());
    std::vector<source::DiscoveredSkillFile> files(2);
    files[0].skill_identity = "skill:lint";
    files[0].repository_relative_path = ".ai/knowledge/repo/skills/lint/scripts/run.sh";
    files[0].filesystem_path = "/repo/" + files[0].repository_relative_path;
    files[0].bundle_relative_path = "scripts/run.sh";
    files[0].content_sha256 = "c";
    // The nanoseconds count forward from the seconds, also before the epoch: -2 s plus 500000000
    // ns is -1500000000 ns.
    files[0].modified_at = {-2, 500000000};
    files[0].git_tracking = source::GitTracking::tracked;
    // The copy keeps the skill and the bundle path. Only the repository path, the archived flag
    // and the change time differ, so both files can stand in the table together.
    files[1] = files[0];
    files[1].repository_relative_path += "2";
    files[1].archived = true;
    files[1].changed_at = source::TimePoint{1, 1};
    const auto written = insert_skill_files(db, files);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.value(), 2u);
    // The bundle paths tie, so the fifth column, archived, decides the order. The skill itself is
    // archived in both cases, yet the first file is eligible: eligibility follows the file's own
    // flag.
    EXPECT_EQ(rows(db,
                   "SELECT bundle_relative_path, modified_at_ns, changed_at_ns, git_tracking, "
                   "archived, install_eligible FROM skill_files ORDER BY 1, 5"),
              (Rows{{"scripts/run.sh", "-1500000000", "NULL", "tracked", "0", "1"},
                    {"scripts/run.sh", "-1500000000", "1000000001", "tracked", "1", "0"}}));

    // A new repository path keeps this row from clashing with the one already stored, which leaves
    // the missing skill as the reason for the refusal.
    files[0].skill_identity = "skill:missing";
    files[0].repository_relative_path = "other";
    const auto refused = insert_skill_files(db, std::span(files).first(1));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), "insert skill file: FOREIGN KEY constraint failed");
}

}  // namespace
}  // namespace tovra::memory::engine::publication::detail
