/*
 * Checks how insert_list_items writes the list items of a batch of documents into _list_items, in
 * statements of 100, 10 and 1 rows. Items belong to a document through an integer key, so
 * insert_document first stores the document and its key, and the batch then has to carry that same
 * key. The batch only points at the parsed documents, which must stay in place until the insert is
 * done. Results are read from the table itself for stored values and order, and through the
 * list_items view for the readable form.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "memory/engine/index_fixture.hpp"
#include "memory/engine/parsed_fixture.hpp"
#include "memory/engine/publication/detail/list_item_rows.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using engine::testing::ParsedBuilder;
using engine::testing::rows;
using engine::testing::run;
using engine::testing::schema_database;
using Rows = std::vector<engine::testing::Row>;

// Stores a document and the integer key its items use; `key` has to equal the key given in the
// BatchDocument. Both texts are put between single quotes as they are, so callers pass text
// without a single quote.
void insert_document(platform::sqlite::Connection& db, const std::string& identity, int key,
                     const std::string& raw) {
    run(db, "INSERT INTO documents VALUES ('" + identity + "', 'note', NULL, NULL, 'active', '" +
                identity + ".md', '/r', 'b', 's', NULL, 'h', 1, 0, NULL, 'tracked', 'valid', 0, '" +
                raw + "', 'p', 'T')");
    run(db, "INSERT INTO _document_keys VALUES (" + std::to_string(key) + ", '" + identity + "')");
}

// A document with `count` one-line items.
ParsedBuilder many_items(std::size_t count) {
    // The whole text is put together first because the builder takes it on construction; the items
    // are then located in it. A count of 0 gives an empty text and no items.
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += "- i" + std::to_string(i) + "\n";
    }
    ParsedBuilder builder(text);
    for (std::size_t i = 0; i < count; ++i) {
        // The newline makes the searched text unique: "- i1" alone is also the start of "- i10".
        builder.item("- i" + std::to_string(i) + "\n");
        // Drops the newline that was needed only for the search, so the raw text is that of a
        // one-line item.
        builder.parsed().list_items.back().raw_markdown.pop_back();
    }
    return builder;
}

// Full statements of 100 rows, then the rest in statements of 10 and 1 rows, every row in
// document and item order.
TEST(ListItemRows, StatementsOfAtMostAHundredRows) {
    // The expected count is total / 100 full statements, then one for each ten and one for each
    // single row left. For 1234 rows that is 12 + 3 + 4 = 19, and for 99 rows 9 + 9 = 18. Rows of
    // different documents share a statement: {99, 1} needs only one. Without rows no statement
    // runs.
    const struct {
        std::vector<std::size_t> documents;
        std::uint64_t statements;
    } cases[] = {
        {{2500}, 25}, {{100}, 1}, {{101}, 2},   {{99, 1}, 1}, {{60, 60}, 3},
        {{0}, 0},     {{}, 0},    {{1234}, 19}, {{99}, 18}, {{1001}, 11},
    };
    for (const auto& c : cases) {
        auto db = schema_database();
        std::vector<ParsedBuilder> builders;
        std::vector<BatchDocument> batch;
        std::uint64_t total = 0;
        for (std::size_t d = 0; d < c.documents.size(); ++d) {
            builders.push_back(many_items(c.documents[d]));
            total += c.documents[d];
        }
        // A second loop, because the batch keeps pointers into the builders: adding to the vector
        // could move its elements, so it must have stopped growing before the first pointer is
        // taken.
        for (std::size_t d = 0; d < builders.size(); ++d) {
            const std::string identity = "note:" + std::to_string(d);
            insert_document(db, identity, static_cast<int>(d) + 10, "x");
            batch.push_back({"", d + 10, &builders[d].parsed()});
        }
        const auto written = insert_list_items(db, batch);
        ASSERT_TRUE(written.ok()) << written.error().message();
        EXPECT_EQ(written.value().rows, total);
        EXPECT_EQ(written.value().statements, c.statements);
        EXPECT_EQ(rows(db, "SELECT count(*) FROM list_items"), (Rows{{std::to_string(total)}}));
        // Pairs each row with the next rowid and counts the pairs that do not strictly ascend. Row
        // values compare key first, so (10, 60) followed by (11, 1) is in order although the
        // ordinal falls.
        EXPECT_EQ(rows(db,
                       "SELECT count(*) FROM _list_items AS a JOIN _list_items AS b "
                       "ON b.rowid = a.rowid + 1 WHERE (b.document_key, b.ordinal) <= "
                       "(a.document_key, a.ordinal)"),
                  (Rows{{"0"}}));
        // For {99, 1} and {60, 60}, each key must hold its own items numbered from 1, even where
        // one statement carried rows of both documents.
        if (c.documents.size() == 2 && total > 0) {
            EXPECT_EQ(
                rows(db,
                     "SELECT document_key, count(*), min(ordinal), max(ordinal) FROM "
                     "_list_items GROUP BY 1 ORDER BY 1"),
                (Rows{
                    {"10", std::to_string(c.documents[0]), "1", std::to_string(c.documents[0])},
                    {"11", std::to_string(c.documents[1]), "1", std::to_string(c.documents[1])}}));
        }
    }
}

// Counts the statements on the connection that are not finalized, starting from null and ending at
// null. Helpers must have finalized theirs for the count to mean only the prepared inserts.
int prepared_statements(platform::sqlite::Connection& db) {
    int count = 0;
    for (sqlite3_stmt* statement = sqlite3_next_stmt(db.handle(), nullptr); statement != nullptr;
         statement = sqlite3_next_stmt(db.handle(), statement)) {
        ++count;
    }
    return count;
}

// The statements prepared ahead are those the rows then go in with (100, 10 and 1 rows): writing
// prepares none more.
TEST(ListItemRows, RowsGoInThroughTheStatementsPreparedAhead) {
    auto db = schema_database();
    ASSERT_TRUE(prepare_list_item_rows(db).ok());
    EXPECT_EQ(prepared_statements(db), 3);
    // 111 items split into 100 + 10 + 1, so all three prepared statements are used, once each.
    ParsedBuilder builder = many_items(111);
    insert_document(db, "note:0", 10, "x");
    const BatchDocument batch[] = {{"", 10, &builder.parsed()}};
    const auto written = insert_list_items(db, batch);
    ASSERT_TRUE(written.ok()) << written.error().message();
    EXPECT_EQ(written.value().statements, 3u);
    EXPECT_EQ(prepared_statements(db), 3);
    EXPECT_EQ(rows(db, "SELECT count(*) FROM _list_items"), (Rows{{"111"}}));
}

TEST(ListItemRows, EveryColumnOfAnItem) {
    // The accented letters take two bytes each, so an item length counted in characters would
    // differ from the byte length expected below.
    const std::string raw = "# T\n\n- [x] depends-on: [[a]]  \n  1. \xC3\xA9t\xC3\xA9\n- [?] odd\n";
    ParsedBuilder builder(raw);
    builder.item("- [x] depends-on: [[a]]", "- [?]").item("1. \xC3\xA9t\xC3\xA9").item("- [?] odd");
    auto& items = builder.parsed().list_items;
    items[0].checkbox = markdown::Checkbox{"x", markdown::CheckboxState::done};
    items[0].leading_key = "depends-on";
    items[0].relationship_kind = markdown::RelationshipKind::depends_on;
    items[0].section_ordinal = 0;
    items[1].kind = markdown::ListKind::ordered;
    // This is 2^64 - 1, beyond SQLite's signed 64-bit integers; the row must hold the largest of
    // those, 9223372036854775807, rather than a negative number.
    items[1].ordered_number = 18446744073709551615ull;  // saturated start number
    items[1].parent_ordinal = 1;
    items[1].nesting_depth = 1;
    items[2].checkbox = markdown::Checkbox{"?", markdown::CheckboxState::custom};
    items[2].raw_markdown.clear();  // a range off character boundaries has no raw text

    auto db = schema_database();
    insert_document(db, "note:a", 4, raw);
    const BatchDocument batch[] = {{"note:a", 4, &builder.parsed()}};
    ASSERT_TRUE(insert_list_items(db, batch).ok());
    // raw_end_byte - start_byte is the length of the raw text in bytes: 23 for the first item, 8
    // for "1. \xC3\xA9t\xC3\xA9" (3 + 5), and 0 for the item whose raw text was cleared. The kind
    // is stored as the text '0' or '1', which is why its typeof is checked as well.
    EXPECT_EQ(
        rows(db,
             "SELECT ordinal, section_ordinal, parent_ordinal, kind, nesting_depth, "
             "ordered_number, raw_end_byte - start_byte, checkbox_raw, checkbox_state, "
             "leading_key, relationship_kind, typeof(kind) FROM _list_items"),
        (Rows{
            {"1", "0", "NULL", "0", "0", "NULL", "23", "x", "done", "depends-on", "depends-on",
             "text"},
            {"2", "NULL", "1", "1", "1", "9223372036854775807", "8", "NULL", "NULL", "NULL", "NULL",
             "text"},
            {"3", "NULL", "NULL", "0", "0", "NULL", "0", "?", "custom", "NULL", "NULL", "text"},
        }));
    // The view turns the stored kind into a word and gives the raw text back, without the two
    // spaces that follow the first item, and empty for the cleared one.
    EXPECT_EQ(rows(db, "SELECT kind, raw_markdown FROM list_items ORDER BY ordinal"),
              (Rows{{"unordered", "- [x] depends-on: [[a]]"},
                    {"ordered", "1. \xC3\xA9t\xC3\xA9"},
                    {"unordered", ""}}));
}

TEST(ListItemRows, AFailedStatementNamesTheBatch) {
    auto db = schema_database();
    // The insert now has no table to go into. The batch needs at least one item for this to show,
    // since an empty batch runs no statement.
    run(db, "DROP VIEW list_items; DROP TABLE _list_items");
    ParsedBuilder builder = many_items(3);
    const BatchDocument batch[] = {{"note:a", 0, &builder.parsed()}};
    const auto failed = insert_list_items(db, batch);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message(), "insert list item batch: no such table: _list_items");
}

}  // namespace
}  // namespace tovra::memory::engine::publication::detail
