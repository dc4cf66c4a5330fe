/*
 * Checks that rows written to a separate part file and copied into a build's file end up exactly
 * as if they had been written there directly. The part lies beside the build's file under the same
 * path with "-part" added. The order is to open the build, create the part from its path, write
 * through the part's connection, copy table by table, and then finish or abandon the build. The
 * tests also watch the folder, since a part must neither replace an existing file nor remain after
 * use, whether it was copied, left unused or failed to copy.
 */
#include "memory/engine/publication/detail/part_file.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/engine/index_fixture.hpp"
#include "memory/engine/publication/detail/database.hpp"
#include "support/temporary_tree.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using engine::testing::rows;
using engine::testing::run;
using Rows = std::vector<engine::testing::Row>;

// Rows of a table without an index and of one with a text primary key and a reference, out of
// key order, with NULLs, integers in a text column and long texts that overflow a page.
constexpr const char* kRows = R"sql(
INSERT INTO documents (identity, artifact_kind, archive_state, repository_relative_path,
    filesystem_path, basename, slug, content_sha256, byte_size, modified_at_ns, git_tracking,
    parse_status, diagnostic_count)
VALUES ('note:b', 'note', 'active', 'b.md', '/b.md', 'b.md', 'b', '0', 1, 2, 'tracked', 'valid', 0);
INSERT INTO _list_items VALUES
    (7, 1, NULL, NULL, 1, 0, 3, 10, 'first', 1, 0, 10, 1, 1, NULL, NULL, NULL, NULL),
    (7, 2, 1, 1, 0, 1, NULL, 20, 'second', 2, 11, 20, 2, 2, '[x]', 'checked', 'key', 'depends-on'),
    (3, 2, 2, NULL, 1, 0, 1, 40, printf('%.*c', 40000, 'x'), 4, 31, 40, 4, 4, NULL, NULL, NULL, NULL);
INSERT INTO tags VALUES
    ('note:b', 2, NULL, 'zeta', '#zeta', 5, 1, 6, 5, 5),
    ('note:b', 1, 3, 'alpha', '#alpha', 4, 2, 8, 4, 4),
    ('note:a', 9, 1, printf('%.*c', 30000, 'y'), '#y', 1, 0, 2, 1, 1);
)sql";

// Reads everything that must agree between two files: the rows with their rowids, the tags once
// more in key order, and the integrity check. The results come in that fixed order, so index 1 is
// _list_items. Selecting the rowid makes a copy that renumbers rows count as different.
std::vector<Rows> contents(platform::sqlite::Connection& db) {
    std::vector<Rows> tables;
    for (const char* table : {"documents", "_list_items", "tags"}) {
        tables.push_back(rows(db, std::string("SELECT rowid, * FROM ") + table + " ORDER BY rowid"));
    }
    tables.push_back(rows(db, "SELECT document_identity, ordinal, rowid FROM tags "
                              "ORDER BY document_identity, ordinal"));
    tables.push_back(rows(db, "PRAGMA integrity_check"));
    // Long texts by their length and hash, so that a difference prints short.
    for (Rows& table : tables) {
        for (auto& row : table) {
            for (std::string& value : row) {
                // Turns the text of 40000 letters into its length and a hash. Both sides are
                // hashed in the same run of the program, which is all std::hash needs to give
                // equal values for equal texts.
                if (value.size() > 64) {
                    value = std::to_string(value.size()) + " bytes, hash " +
                            std::to_string(std::hash<std::string>()(value));
                }
            }
        }
    }
    return tables;
}

// Lists every entry directly in the folder, so a forgotten part or journal file shows up.
// Directory order is unspecified, hence the sort.
std::vector<std::string> names(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST(PartFile, TablesCopiedFromThePartAreTheTablesWrittenInPlace) {
    testing_support::TemporaryTree tree("part-file");
    // The same rows written into a build's file directly...
    auto direct = open_index(tree.path("direct.db"));
    ASSERT_TRUE(direct.ok());
    run(direct.value(), kRows);
    ASSERT_TRUE(finish_index(direct.value(), true).ok());
    // ... and into a part, the documents row going into the build's file itself.
    const std::string path = tree.path("built.db");
    auto built = open_index(path);
    ASSERT_TRUE(built.ok());
    auto part = PartFile::create(path);
    ASSERT_TRUE(part.ok()) << part.error().message();
    EXPECT_TRUE(std::filesystem::exists(path + "-part"));
    // This fills the part's documents table too, but only _list_items and tags are copied below,
    // so the build needs its own documents row.
    run(part.value().connection(), kRows);
    // Gives all 20 columns by position, with NULL for the 7 that kRows leaves unset. It has to
    // match the row in kRows because documents is compared as well.
    run(built.value(), "INSERT INTO documents SELECT * FROM (" +
                           std::string("VALUES ('note:b', 'note', NULL, NULL, 'active', 'b.md', "
                                       "'/b.md', 'b.md', 'b', NULL, '0', 1, 2, NULL, 'tracked', "
                                       "'valid', 0, NULL, NULL, NULL))"));
    // The second table is copied after the part's name has gone from the folder, so the part has
    // to stay readable between copies.
    for (const char* table : {"_list_items", "tags"}) {
        const auto copied = part.value().copy_into(built.value(), table, "copy rows");
        ASSERT_TRUE(copied.ok()) << copied.error().message();
        // The build's connection holds the file open; its name is gone.
        EXPECT_FALSE(std::filesystem::exists(path + "-part"));
    }
    ASSERT_TRUE(finish_index(built.value(), true).ok());

    // Fresh read-only connections, opened after both builds are finished, so the comparison is of
    // what the files hold.
    auto expected = platform::sqlite::Connection::open(tree.path("direct.db"), SQLITE_OPEN_READONLY);
    auto actual = platform::sqlite::Connection::open(path, SQLITE_OPEN_READONLY);
    ASSERT_TRUE(expected.ok() && actual.ok());
    const auto want = contents(expected.value());
    // Guards against two empty databases passing as equal: kRows puts three rows in _list_items.
    ASSERT_EQ(want[1].size(), 3u);
    EXPECT_EQ(contents(actual.value()), want);
    EXPECT_EQ(names(tree.root()), (std::vector<std::string>{"built.db", "direct.db"}));
}

TEST(PartFile, TakesNoFileThatExistsAndLeavesNoneBehind) {
    testing_support::TemporaryTree tree("part-file");
    const std::string path = tree.path("index.db");
    {
        // The inner block closes the stream, so the text is on file before the part is attempted.
        std::ofstream(path + "-part") << "someone else's";
    }
    const auto taken = PartFile::create(path);
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.error().message(), "open temporary memory index: File exists");
    std::ifstream kept(path + "-part");
    // The refusal must leave the other file's content as it was, neither emptied nor removed.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone else's");
    // Frees the name; the parts created below would otherwise be refused as well.
    std::filesystem::remove(path + "-part");

    // Dropped unused, or after a failed copy, the part leaves nothing behind.
    auto built = open_index(path);
    ASSERT_TRUE(built.ok());
    {
        // Leaving the block destroys the part without a copy, and that alone has to remove its
        // file.
        auto unused = PartFile::create(path);
        ASSERT_TRUE(unused.ok());
    }
    EXPECT_FALSE(std::filesystem::exists(path + "-part"));
    {
        auto part = PartFile::create(path);
        ASSERT_TRUE(part.ok());
        // The copy fails because the table does not exist, and the label passed in leads the
        // message. The part is destroyed at the end of the block, before the folder is listed.
        const auto copied = part.value().copy_into(built.value(), "absent", "copy rows");
        ASSERT_FALSE(copied.ok());
        EXPECT_EQ(copied.error().message(), "copy rows: no such table: main.absent");
    }
    abandon_index(built.value());
    // The abandoned build's own file is still there; what must be gone is everything beside it.
    EXPECT_EQ(names(tree.root()), (std::vector<std::string>{"index.db"}));
}

}  // namespace
}  // namespace tovra::memory::engine::publication::detail
