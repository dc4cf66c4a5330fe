/*
 * Checks the views of the memory schema by inserting hand-written rows and comparing query results
 * as text. Small helpers turn a C++ description of a document or link into an INSERT statement.
 * The tests with data join such statements into a script, run it on a database of their own from
 * schema_database(), and compare rows() with an expected table. Documents go in before the links
 * that name them, because a link to a missing document is refused. In the results numbers come
 * back as text and an SQL NULL as the word NULL.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/engine/index_fixture.hpp"
#include "memory/engine/schema/memory_schema.hpp"

namespace tovra::memory::engine {
namespace {

using testing::Row;
using testing::rows;
using testing::run;
using testing::schema_database;
using Rows = std::vector<Row>;

// An absent value becomes the bare keyword NULL, while an empty string becomes ''. Quotes inside
// the text are doubled, so it's is written as 'it''s' and cannot end the literal early.
std::string sql_text(const std::optional<std::string>& text) {
    if (!text) {
        return "NULL";
    }
    std::string out = "'";
    for (char c : *text) {
        out += c == '\'' ? "''" : std::string(1, c);
    }
    return out + "'";
}

// The tests fill this by position, so the field order matters: a fourth value of true means
// archived, and a fifth of false means invalid. Fields left out keep the defaults below.
struct Document {
    std::string identity;
    std::string kind;
    std::optional<std::string> lifecycle;
    bool archived = false;
    // When false, insert() writes NULL for both copies of the raw text and for the title, but
    // still writes the size of raw.
    bool valid = true;
    std::optional<std::string> title = "Title";
    std::string raw = "# Title\n";
};

// VALUES has no column list, so each value must stay in the position of its column in the
// documents table. Quotes around the fixed words are typed here; everything from the Document that
// is free text goes through sql_text().
std::string insert(const Document& d) {
    const std::string path = ".ai/" + d.identity + ".md";
    return "INSERT INTO documents VALUES (" + sql_text(d.identity) + ", " + sql_text(d.kind) +
           ", NULL, " + sql_text(d.lifecycle) + ", '" + (d.archived ? "archived" : "active") +
           "', " + sql_text(path) + ", " + sql_text("/repo/" + path) +
           ", 'x.md', 'x', NULL, 'h', " + std::to_string(d.raw.size()) + ", 0, NULL, 'tracked', '" +
           (d.valid ? "valid" : "invalid") + "', 0, " + (d.valid ? sql_text(d.raw) : "NULL") +
           ", " + (d.valid ? sql_text(d.raw) : "NULL") + ", " +
           (d.valid ? sql_text(d.title) : "NULL") + ");\n";
}

// Status and resolved identity are separate arguments, so a test can write combinations such as
// "resolved" with no identity. The authored target is the same fixed text for every link, so the
// tested views can tell targets apart only by the resolved identity.
std::string link(const std::string& source, int ordinal, const std::string& status,
                 const std::optional<std::string>& resolved,
                 const std::optional<std::string>& relationship) {
    return "INSERT INTO links VALUES (" + sql_text(source) + ", " + std::to_string(ordinal) +
           ", NULL, NULL, 'wikilink', 'target', NULL, NULL, NULL, " + sql_text(resolved) +
           ", NULL, " + sql_text(status) + ", " + sql_text(relationship) +
           ", 1, '[[target]]', 3, 10, 20, 3, 4);\n";
}

TEST(MemoryViews, AnEmptyIndexHasNoRowsInAnyRelation) {
    auto db = schema_database();
    for (const auto& relation : schema::relation_descriptions()) {
        // Drops the first seven characters of the described name; the rest must be a name the
        // query can select from. A name shorter than seven characters would make substr throw.
        const std::string name(relation.name.substr(7));
        // count(*) gives one row even for an empty relation, hence a row holding 0 and not an
        // empty result.
        EXPECT_EQ(rows(db, "SELECT count(*) FROM " + name), (Rows{{"0"}})) << name;
    }
}

// Gives task:A one link for each case and keeps the other sources to one link, so a wrong row
// points to a single rule. The same data then serves the views on blocked tasks, relationships,
// broken links, archived tasks and notes.
TEST(MemoryViews, DependencyStatesAndBlockedTasks) {
    auto db = schema_database();
    std::string sql;
    for (const Document& d : {
             Document{"task:A", "task", "in-progress"},
             Document{"task:B", "task", "completed", true},
             Document{"task:C", "task", "in-progress"},
             Document{"task:D", "task", "not-started"},
             Document{"task:E", "task", "cancelled"},
             Document{"task:F", "task", "superseded", true},
             Document{"note:G", "note", std::nullopt},
             Document{"task:H", "task", "completed"},
             Document{"task:I", "task", "completed"},
             Document{"note:J", "note", std::nullopt},
         }) {
        sql += insert(d);
    }
    // The target is archived but completed, and still satisfies the dependency.
    sql += link("task:A", 1, "resolved", "task:B", "depends-on");
    sql += link("task:A", 2, "resolved", "task:C", "depends-on");
    sql += link("task:A", 3, "resolved", "task:D", "depends-on");
    sql += link("task:A", 4, "resolved", "task:E", "depends-on");
    sql += link("task:A", 5, "resolved", "task:F", "depends-on");
    sql += link("task:A", 6, "resolved", "note:G", "depends-on");
    sql += link("task:A", 7, "unresolved", std::nullopt, "depends-on");
    // Claims to be resolved but names no document, so the dependency has to come out as
    // unresolved, and yet the link is not listed as broken.
    sql += link("task:A", 8, "resolved", std::nullopt, "depends-on");
    // Not a dependency because of its relationship, but its ambiguous status makes it a broken
    // link.
    sql += link("task:A", 9, "ambiguous", std::nullopt, "related");
    // Without a relationship this link must not block task:A, although task:C is in progress.
    sql += link("task:A", 10, "resolved", "task:C", std::nullopt);
    sql += link("task:H", 1, "resolved", "task:B", "depends-on");
    // The source is itself completed, which shows below that blocked_tasks does not look at the
    // lifecycle of the waiting task.
    sql += link("task:I", 1, "resolved", "task:E", "depends-on");
    sql += link("task:B", 1, "unresolved", std::nullopt, "depends-on");  // archived source
    sql += link("note:J", 1, "resolved", "task:C", "depends-on");        // not a task
    run(db, sql);

    // Only a completed task satisfies. Tasks in progress or not started block, and a cancelled or
    // superseded task, a note or a missing target leaves the state unresolved. Ordinals 9 and 10
    // of task:A are absent because they are not depends-on links.
    EXPECT_EQ(rows(db,
                   "SELECT document_identity, ordinal, target_artifact_kind, "
                   "target_lifecycle, dependency_state FROM task_dependencies ORDER BY 1, 2"),
              (Rows{
                  {"task:A", "1", "task", "completed", "satisfied"},
                  {"task:A", "2", "task", "in-progress", "blocking"},
                  {"task:A", "3", "task", "not-started", "blocking"},
                  {"task:A", "4", "task", "cancelled", "unresolved"},
                  {"task:A", "5", "task", "superseded", "unresolved"},
                  {"task:A", "6", "note", "NULL", "unresolved"},
                  {"task:A", "7", "NULL", "NULL", "unresolved"},
                  {"task:A", "8", "NULL", "NULL", "unresolved"},
                  {"task:H", "1", "task", "completed", "satisfied"},
                  {"task:I", "1", "task", "cancelled", "unresolved"},
              }));
    EXPECT_EQ(rows(db, "SELECT identity, lifecycle FROM blocked_tasks ORDER BY 1"),
              (Rows{{"task:A", "in-progress"}, {"task:I", "completed"}}));
    // Wider than task_dependencies, since the note's link is here too, but the archived source
    // task:B is still left out.
    EXPECT_EQ(rows(db,
                   "SELECT document_identity, ordinal, source_artifact_kind, relationship_kind "
                   "FROM relationships WHERE document_identity <> 'task:A' ORDER BY 1, 2"),
              (Rows{{"note:J", "1", "note", "depends-on"},
                    {"task:H", "1", "task", "depends-on"},
                    {"task:I", "1", "task", "depends-on"}}));
    // Broken links come from active and archived documents alike.
    EXPECT_EQ(rows(db,
                   "SELECT document_identity, ordinal, resolution_status FROM broken_links "
                   "ORDER BY 1, 2"),
              (Rows{{"task:A", "7", "unresolved"},
                    {"task:A", "9", "ambiguous"},
                    {"task:B", "1", "unresolved"}}));
    // Being archived is what counts, not the lifecycle: task:E is cancelled but active, so it is
    // not listed.
    EXPECT_EQ(rows(db, "SELECT identity FROM archived_tasks ORDER BY 1"),
              (Rows{{"task:B"}, {"task:F"}}));
    EXPECT_EQ(rows(db, "SELECT count(*) FROM tasks"), (Rows{{"8"}}));
    // The eight tasks less the archived task:B and task:F.
    EXPECT_EQ(rows(db, "SELECT count(*) FROM current_tasks"), (Rows{{"6"}}));
    EXPECT_EQ(rows(db, "SELECT identity FROM notes ORDER BY 1"), (Rows{{"note:G"}, {"note:J"}}));
}

// The offsets in _list_items count bytes, so the text has multi-byte characters before and inside
// the first item. That item covers bytes 10 to 23, end excluded. Counted in characters it would
// start at 9, so a cut by characters would lose its dash and run into the next line.
TEST(MemoryViews, ListItemsCutTheirMarkdownFromTheDocumentBytes) {
    auto db = schema_database();
    const std::string raw = "# T\xC3\xAFtle\n\n- \xC3\xA9 item \xE2\x9C\x93\n- plain\n1. one\n";
    const auto start = [&](const std::string& text) { return raw.find(text); };
    std::string sql = insert(Document{"note:M", "note", std::nullopt, false, true, "Title", raw});
    // An invalid document has no raw text. It gets a key but no items, so it must add no rows.
    sql += insert(Document{"note:X", "note", std::nullopt, false, false});
    // List items refer to their document by this integer key, so the views have to go through this
    // table to find the identity.
    sql += "INSERT INTO _document_keys VALUES (7, 'note:M'), (8, 'note:X');\n";
    sql +=
        "INSERT INTO sections VALUES ('note:M', 1, 1, 2, 'Sec', 'sec', "
        "'T\xC3\xAFtle > Sec', NULL, NULL, NULL, '', '', 0, 0, 1, 1);\n";
    // This section exists but its heading path is NULL, unlike the one above; item 4 uses it.
    sql +=
        "INSERT INTO sections VALUES ('note:M', 2, 2, 2, 'Other', 'other', NULL, NULL, "
        "NULL, NULL, '', '', 0, 0, 1, 1);\n";
    // Section and checkbox are pasted in as SQL, so callers pass NULL or bring their own quotes,
    // as in 'done'. Kind 0 reads back as unordered and 1 as ordered.
    const auto item = [&](int ordinal, const char* section, int kind, std::size_t begin,
                          std::size_t end, const char* checkbox, int key = 7) {
        return "INSERT INTO _list_items VALUES (" + std::to_string(key) + ", " +
               std::to_string(ordinal) + ", " + section + ", NULL, " + std::to_string(kind) +
               ", 0, NULL, " + std::to_string(end) + ", 'text', 3, " + std::to_string(begin) +
               ", " + std::to_string(end) + ", 3, 4, " + checkbox + ", " + checkbox +
               ", NULL, NULL);\n";
    };
    const std::size_t first = start("- \xC3\xA9");
    const std::size_t second = start("- plain");
    const std::size_t third = start("1. one");
    // The end is exclusive, and taking one off the next item's start leaves out the newline
    // between them.
    sql += item(1, "1", 0, first, second - 1, "NULL");
    sql += item(2, "NULL", 0, second, third - 1, "'done'");
    // Section 5 was never inserted; the item must still be listed, with an empty heading path.
    sql += item(3, "5", 1, third, raw.size() - 1, "NULL");
    sql += item(4, "2", 1, third, third, "NULL");           // empty raw range, section path NULL
    sql += item(5, "1", 0, first, second - 1, "NULL", 99);  // no document key row
    run(db, sql);

    // A heading path is empty, not NULL, whether the item has no section, an unknown one or one
    // without a path. Item 5 is missing because key 99 leads to no document.
    EXPECT_EQ(
        rows(db,
             "SELECT document_identity, ordinal, kind, heading_path, raw_markdown "
             "FROM list_items ORDER BY ordinal"),
        (Rows{
            {"note:M", "1", "unordered", "T\xC3\xAFtle > Sec", "- \xC3\xA9 item \xE2\x9C\x93"},
            {"note:M", "2", "unordered", "", "- plain"},
            {"note:M", "3", "ordered", "", "1. one"},
            {"note:M", "4", "ordered", "", ""},
        }));
    EXPECT_EQ(rows(db,
                   "SELECT artifact_kind, lifecycle, document_identity, ordinal, "
                   "checkbox_state FROM checkboxes"),
              (Rows{{"note", "NULL", "note:M", "2", "done"}}));
    // The only checkbox belongs to a note, so the view for tasks stays empty.
    EXPECT_EQ(rows(db, "SELECT count(*) FROM task_checkboxes"), (Rows{{"0"}}));
}

// Both tasks get the same sections and the same open checkbox. Rows for task:Q are therefore
// missing because of the task itself, not because of what it contains.
TEST(MemoryViews, ActiveOnlyViewsLeaveArchivedTasksOut) {
    auto db = schema_database();
    std::string sql = insert(Document{"task:P", "task", "in-progress"});
    sql += insert(Document{"task:Q", "task", "completed", true});
    // Key 0 is an ordinary key and must not be taken for an absent one.
    sql += "INSERT INTO _document_keys VALUES (0, 'task:P'), (1, 'task:Q');\n";
    for (const char* task : {"task:P", "task:Q"}) {
        const std::string id = task;
        const auto section = [&](int ordinal, const char* kind) {
            return "INSERT INTO sections VALUES ('" + id + "', " + std::to_string(ordinal) + ", " +
                   std::to_string(ordinal) + ", 2, 'H', 'h', 'Title > H', " + kind +
                   ", '1', 'One', 'raw', 'plain', 0, 1, 2, 3);\n";
        };
        // Of these four, phase and milestone should reach task_phases; status and a section
        // without a kind should not.
        sql += section(1, "'phase'") + section(2, "'status'") + section(3, "'milestone'") +
               section(4, "NULL");
        const std::string key = id == "task:P" ? "0" : "1";
        sql += "INSERT INTO _list_items VALUES (" + key +
               ", 1, 1, NULL, 0, 0, NULL, 0, 'x', 1, 0, 0, 1, 1, ' ', 'open', NULL, NULL);\n";
    }
    run(db, sql);
    EXPECT_EQ(rows(db,
                   "SELECT document_identity, document_title, section_ordinal, semantic_kind "
                   "FROM task_phases ORDER BY 3"),
              (Rows{{"task:P", "Title", "1", "phase"}, {"task:P", "Title", "3", "milestone"}}));
    EXPECT_EQ(rows(db,
                   "SELECT artifact_kind, lifecycle, document_identity, checkbox_state "
                   "FROM task_checkboxes"),
              (Rows{{"task", "in-progress", "task:P", "open"}}));
}

// Each skill stands for one case: all files eligible, no files, invalid, archived, and one file of
// two not eligible.
TEST(MemoryViews, SkillsCountTheirSupportFiles) {
    auto db = schema_database();
    std::string sql;
    sql += insert(Document{"skill:a", "skill", std::nullopt});
    sql += insert(Document{"skill:b", "skill", std::nullopt});
    sql += insert(Document{"skill:c", "skill", std::nullopt, false, false});
    sql += insert(Document{"skill:d", "skill", std::nullopt, true});
    sql += insert(Document{"skill:e", "skill", std::nullopt});
    // The last two columns are always opposites here: eligible 1 writes 0 and then 1.
    const auto file = [](const char* skill, const char* path, int eligible) {
        return std::string("INSERT INTO skill_files VALUES ('") + skill + "', '" + path +
               "', '/r/" + path + "', 'f', 'h', 1, 0, NULL, 'tracked', " +
               std::to_string(1 - eligible) + ", " + std::to_string(eligible) + ");\n";
    };
    sql += file("skill:a", "a/1", 1) + file("skill:a", "a/2", 1);
    sql += file("skill:e", "e/1", 1) + file("skill:e", "e/2", 0);
    sql += file("skill:d", "d/1", 0);
    run(db, sql);
    // A valid skill without files is eligible, and an invalid one is not. One ineligible file
    // makes skill:e ineligible but still counts towards its 2 files. The archived skill:d is not
    // listed.
    EXPECT_EQ(rows(db,
                   "SELECT identity, parse_status, support_file_count, install_eligible "
                   "FROM skills ORDER BY 1"),
              (Rows{{"skill:a", "valid", "2", "1"},
                    {"skill:b", "valid", "0", "1"},
                    {"skill:c", "invalid", "0", "0"},
                    {"skill:e", "valid", "2", "0"}}));
}

TEST(MemoryViews, RowsNamingMissingDocumentsAreRefused) {
    auto db = schema_database();
    EXPECT_FALSE(
        db.execute_script(link("task:none", 1, "resolved", std::nullopt, std::nullopt)).ok());
    // With the source now present, the next refusal can only come from the missing target.
    run(db, insert(Document{"task:A", "task", "in-progress"}));
    EXPECT_FALSE(db.execute_script(link("task:A", 1, "resolved", "task:none", std::nullopt)).ok());
    const auto bad_status =
        db.execute_script("UPDATE documents SET parse_status = 'broken' WHERE identity = 'task:A'");
    // Stops the test here if the update went through, since the next line reads the error.
    ASSERT_FALSE(bad_status.ok());
    EXPECT_NE(bad_status.error().message.find("CHECK constraint failed"), std::string::npos);
}

}  // namespace
}  // namespace tovra::memory::engine
