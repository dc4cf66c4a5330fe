/*
 * Checks how insert_links turns the links of parsed documents and one flat list of outcomes into
 * rows of the links table. The outcomes run parallel to the links, document after document, so
 * both lists have to be in the same order. Each test opens a fresh schema database, inserts the
 * documents the rows refer to or switches foreign keys off, writes, and then compares the returned
 * count and the rows read back, or the error message. linking_document supplies the same three
 * links throughout; the tests change only its identity, the number of copies and the outcomes.
 */
#include "memory/engine/publication/detail/link_rows.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "memory/engine/index_fixture.hpp"
#include "memory/engine/parsed_fixture.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using engine::testing::ParsedBuilder;
using engine::testing::rows;
using engine::testing::run;
using engine::testing::schema_database;
using Rows = std::vector<engine::testing::Row>;

corpus::CorpusDocument linking_document() {
    ParsedBuilder builder(
        "[[front]]\n# T\n\nsee [[a#H|alias]]\n\n## S\n\n- depends-on: [x](b.md)\n");
    builder.heading(1, "T", 0, "# T").heading(2, "S", 1, "## S").section(2, "## S", "$");
    const struct {
        const char* source;
        const char* target;
        markdown::LinkSyntaxKind syntax;
    } authored[] = {{"[[front]]", "front", markdown::LinkSyntaxKind::wikilink},
                    {"[[a#H|alias]]", "a", markdown::LinkSyntaxKind::wikilink},
                    {"[x](b.md)", "b.md", markdown::LinkSyntaxKind::markdown}};
    for (const auto& a : authored) {
        markdown::MarkdownLink link;
        link.range = builder.range(a.source);
        link.source_line = link.range.start_line;
        link.raw_source = a.source;
        link.target = a.target;
        link.syntax_kind = a.syntax;
        // The size is read before the push, so the ordinals are 1, 2 and 3.
        link.ordinal = builder.parsed().links.size() + 1;
        builder.parsed().links.push_back(link);
    }
    // Indexes count from 0 and ordinals from 1, so links[1] is link 2. The first link gets no
    // alias, display text or fragment, which makes it the row that shows NULL in those columns.
    auto& links = builder.parsed().links;
    links[1].alias = "alias";
    links[1].display_text = "alias";
    links[1].heading_fragment = "H";
    links[2].list_item_ordinal = 1;
    links[2].relationship_kind = markdown::RelationshipKind::depends_on;
    links[2].display_text = "x";
    corpus::CorpusDocument document;
    document.document.identity = "task:a";
    document.parsed = builder.parsed();
    return document;
}

// Takes the status as a number: the rows expected below show 0 stored as "resolved" and 1 as
// "unresolved". The outcome holds a pointer to its target, so the target document has to outlive
// it.
graph::LinkOutcome outcome(int status, const corpus::CorpusDocument* target = nullptr,
                           std::optional<std::uint64_t> section = std::nullopt) {
    return {static_cast<graph::ResolutionStatus>(status), target, section};
}

// Holds the one documents row, task:a, that rows of linking_document refer to; without it the
// insert would fail on the foreign key, as the last part of LinksBeyondOneStatement shows.
platform::sqlite::Connection database_with_document() {
    auto db = schema_database();
    run(db,
        "INSERT INTO documents VALUES ('task:a', 'task', NULL, 'in-progress', 'active', 'a', "
        "'a', 'b', 's', NULL, 'h', 1, 0, NULL, 'tracked', 'valid', 0, NULL, NULL, NULL)");
    return db;
}

// The statements prepared ahead are those the rows then go in with (100, 10 and 1 rows, the
// explicit column a literal): writing 111 rows prepares none more.
TEST(LinkRows, RowsGoInThroughTheStatementsPreparedAhead) {
    auto db = schema_database();
    run(db, "PRAGMA foreign_keys = OFF");  // the documents the rows name are left out
    ASSERT_TRUE(prepare_link_rows(db).ok());
    // Passing null to sqlite3_next_stmt starts at the connection's first statement, and the walk
    // ends at null. It sees every statement not yet finalized, so one left open by a helper would
    // be counted too.
    const auto statements = [&db] {
        int count = 0;
        for (sqlite3_stmt* statement = sqlite3_next_stmt(db.handle(), nullptr);
             statement != nullptr; statement = sqlite3_next_stmt(db.handle(), statement)) {
            ++count;
        }
        return count;
    };
    EXPECT_EQ(statements(), 3);
    // 37 documents of 3 links make 111 rows, which is 100 + 10 + 1: each prepared statement is
    // needed exactly once.
    std::vector<corpus::CorpusDocument> documents(37, linking_document());
    for (std::size_t i = 0; i < documents.size(); ++i) {
        documents[i].document.identity = "task:" + std::to_string(i);
    }
    const std::vector<graph::LinkOutcome> outcomes(3 * documents.size(), outcome(1));
    const auto written = insert_links(db, documents, outcomes);
    ASSERT_TRUE(written.ok()) << written.error().message();
    EXPECT_EQ(written.value(), 111u);
    EXPECT_EQ(statements(), 3);
    EXPECT_EQ(rows(db, "SELECT count(*), count(DISTINCT document_identity) FROM links"),
              (Rows{{"111", "37"}}));
}

TEST(LinkRows, EachLinkWithItsOutcomeInOrder) {
    auto db = database_with_document();
    const corpus::CorpusDocument documents[] = {linking_document()};
    // Entry i belongs to link i + 1. Both resolved outcomes point back at task:a, the only
    // document in the database, so the reference they store can be met; one names section 1 and
    // the other no section.
    const graph::LinkOutcome links[] = {
        outcome(1), outcome(0, &documents[0], 1), outcome(0, &documents[0]),
        outcome(2),  // an outcome beyond the last link is not used
    };
    const auto written = insert_links(db, documents, links);
    ASSERT_TRUE(written.ok()) << written.error().message();
    EXPECT_EQ(written.value(), 3u);
    // In the second row, section_ordinal 0 is where the link stands, while
    // resolved_section_ordinal 1 comes from its outcome. The two must not be swapped.
    EXPECT_EQ(rows(db,
                   "SELECT ordinal, section_ordinal, list_item_ordinal, syntax_kind, target, "
                   "alias, display_text, heading_fragment, resolved_document_identity, "
                   "resolved_section_ordinal, resolution_status, relationship_kind, "
                   "explicit, raw_source, source_line FROM links ORDER BY ordinal"),
              (Rows{
                  {"1", "NULL", "NULL", "wikilink", "front", "NULL", "NULL", "NULL", "NULL", "NULL",
                   "unresolved", "NULL", "1", "[[front]]", "1"},
                  {"2", "0", "NULL", "wikilink", "a", "alias", "alias", "H", "task:a", "1",
                   "resolved", "NULL", "1", "[[a#H|alias]]", "4"},
                  {"3", "1", "1", "markdown", "b.md", "NULL", "x", "NULL", "task:a", "NULL",
                   "resolved", "depends-on", "1", "[x](b.md)", "8"},
              }));
    // The rows above are compared as text, where an integer 1 and a text '1' look alike; typeof
    // tells them apart. A single DISTINCT row means that all three links agree.
    EXPECT_EQ(rows(db, "SELECT DISTINCT typeof(explicit), typeof(end_line) FROM links"),
              (Rows{{"integer", "integer"}}));
}

// More links than one statement takes: a full statement, then the rest, spanning documents,
// every row in corpus and link order; a foreign-key failure of a multi-row statement is the
// failure of "insert link".
TEST(LinkRows, LinksBeyondOneStatement) {
    // The division rounds down, so the extra 4 documents leave 10 to 12 links beyond the full
    // statement whatever its size. With 100 rows per statement this is 33 + 4 = 37 documents and
    // 111 links.
    constexpr std::size_t kDocuments = kLinksPerStatement / 3 + 4;  // 3 links each
    auto db = schema_database();
    std::vector<corpus::CorpusDocument> documents;
    std::vector<graph::LinkOutcome> outcomes;
    for (std::size_t i = 0; i < kDocuments; ++i) {
        documents.push_back(linking_document());
        documents.back().document.identity = "task:" + std::to_string(1000 + i);
        run(db, "INSERT INTO documents VALUES ('task:" + std::to_string(1000 + i) +
                    "', 'task', NULL, NULL, 'active', 'p" + std::to_string(i) +
                    "', 'a', 'b', 's', NULL, 'h', 1, 0, NULL, 'tracked', 'valid', 0, NULL, "
                    "NULL, NULL)");
        for (int link = 0; link < 3; ++link) {
            outcomes.push_back(outcome(1));
        }
    }
    const auto written = insert_links(db, documents, outcomes);
    ASSERT_TRUE(written.ok()) << written.error().message();
    EXPECT_EQ(written.value(), kDocuments * 3);
    const std::string last = std::to_string(1000 + kDocuments - 1);
    // The count equal to the highest rowid, with 1 as the lowest, shows rowids without gaps. The
    // sum counts the rows of the last document, whose three links must all have arrived.
    EXPECT_EQ(rows(db,
                   "SELECT count(*), min(rowid), max(rowid), "
                   "sum(document_identity = 'task:" +
                       last + "') FROM links"),
              (Rows{{std::to_string(kDocuments * 3), "1", std::to_string(kDocuments * 3), "3"}}));
    // The last row of the full statement and the first two after it.
    Rows around_the_end;
    // Rowids start at 1 and each document fills three, so rowid r is link (r - 1) % 3 + 1 of
    // document (r - 1) / 3. With 100 rows per statement, rowids 100 to 102 are links 1 to 3 of
    // task:1033, a document split between two statements.
    for (std::size_t rowid = kLinksPerStatement; rowid <= kLinksPerStatement + 2; ++rowid) {
        around_the_end.push_back({"task:" + std::to_string(1000 + (rowid - 1) / 3),
                                  std::to_string((rowid - 1) % 3 + 1)});
    }
    EXPECT_EQ(rows(db, "SELECT document_identity, ordinal FROM links WHERE rowid BETWEEN " +
                           std::to_string(kLinksPerStatement) + " AND " +
                           std::to_string(kLinksPerStatement + 2) + " ORDER BY rowid"),
              around_the_end);

    // A second database without any documents row, so the same input now breaks the foreign key.
    auto unknown = schema_database();
    const auto failed = insert_links(unknown, documents, outcomes);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message(), "insert link: FOREIGN KEY constraint failed");
}

TEST(LinkRows, ALinkTheGraphDoesNotKnow) {
    auto db = database_with_document();
    const corpus::CorpusDocument documents[] = {linking_document()};
    // One outcome for three links: link 1 is covered, and link 2 is the first without one, which
    // the message must name.
    const graph::LinkOutcome links[] = {outcome(1)};
    const auto failed = insert_links(db, documents, links);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message(), "resolved graph has no link 2 for document task:a");
    // With no outcomes at all the first link is already missing one. The same connection is used
    // again, so a failed call must leave it able to report this error.
    const auto empty = insert_links(db, documents, {});
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().message(), "resolved graph has no link 1 for document task:a");
}

}  // namespace
}  // namespace tovra::memory::engine::publication::detail
