/*
 * Tests how a parsed Markdown document becomes section and tag rows, and how a byte offset is
 * matched to its section. One hand-built document feeds nearly all cases: front matter, a title, a
 * preamble and two authored sections. SectionLocator and preamble_range are checked on it first,
 * since the ordinals and lines expected in the rows follow the same bounds. The row tests then
 * insert batches into a fresh schema database and read them back. A document row must exist before
 * its tags are written, and the row counts are chosen to spill over the limit of one multi-row
 * statement.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/engine/index_fixture.hpp"
#include "memory/engine/parsed_fixture.hpp"
#include "memory/engine/publication/detail/list_item_rows.hpp"
#include "memory/engine/publication/detail/section_rows.hpp"
#include "memory/engine/publication/detail/tag_rows.hpp"
#include "memory/markdown/section_locator.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using engine::testing::ParsedBuilder;
using engine::testing::rows;
using engine::testing::run;
using engine::testing::schema_database;
using Rows = std::vector<engine::testing::Row>;
using markdown::preamble_range;
using markdown::SectionLocator;
using markdown::SemanticKind;

const char kText[] =
    "---\ntags: #front\n---\n# Title\n\nIntro #pre text.\n\n## Phase 1: Build\n\n- first\n"
    "\n### Deep \xC3\xA9\n\nbody #deep\n";

// Returns a fresh builder on each call, so a test can alter its copy freely. The title is a
// heading without a section of its own; the two sections belong to headings 2 and 3, and the
// second starts where the first ends.
ParsedBuilder task_document() {
    ParsedBuilder builder(kText);
    builder.heading(1, "Title", 0, "# Title")
        .heading(2, "Phase 1: Build", 1, "## Phase 1: Build", SemanticKind::phase)
        .heading(3, "Deep \xC3\xA9", 2, "### Deep \xC3\xA9")
        .section(2, "## Phase", "###")
        .section(3, "###", "$")
        .tag("front")
        .tag("pre")
        .tag("deep")
        .preamble("\n\nIntro #pre text.\n\n", "Intro #pre text.");
    // The phase fields are set by hand on the second heading, and the row for its section is
    // expected to carry them.
    builder.parsed().headings[1].phase_key = "1";
    builder.parsed().headings[1].phase_title = "Build";
    return builder;
}

// Supplies the parent row that the foreign key of the rows under test refers to. The values are
// positional and must follow the column order of documents; the identity goes into the SQL text as
// it is, so it must hold no single quote.
void insert_document(platform::sqlite::Connection& db, const std::string& identity) {
    run(db, "INSERT INTO documents VALUES ('" + identity +
                "', 'task', 'feature', 'in-progress', "
                "'active', '" +
                identity + ".md', '/r/" + identity +
                ".md', 'b', 's', NULL, 'h', 1, 0, NULL, 'tracked', 'valid', 0, NULL, NULL, NULL)");
}

TEST(SectionLocator, SectionsThenThePreambleBoundsThenNone) {
    ParsedBuilder builder = task_document();
    const auto& parsed = builder.parsed();
    const SectionLocator locator(parsed);
    EXPECT_EQ(locator.locate(parsed.tags[0].range.start_byte), std::nullopt);  // front matter
    // Ordinal 0 stands for the preamble; authored sections count from 1.
    EXPECT_EQ(locator.locate(parsed.tags[1].range.start_byte), 0u);
    EXPECT_EQ(locator.locate(parsed.tags[2].range.start_byte), 2u);
    EXPECT_EQ(locator.locate(parsed.sections[0].range.start_byte), 1u);
    // Ranges are half-open: the end byte of the first section is already the first byte of the
    // second.
    EXPECT_EQ(locator.locate(parsed.sections[0].range.end_byte), 2u);
    EXPECT_EQ(locator.locate(parsed.raw_markdown.size()), std::nullopt);
    EXPECT_EQ(locator.locate(parsed.headings[0].range.start_byte), std::nullopt);  // the title
    // The preamble starts right after the title's last byte, so the title's start has no section
    // while its end does.
    EXPECT_EQ(locator.locate(parsed.headings[0].range.end_byte), 0u);

    // The same answers when the sections are not in order (the search then scans them all).
    ParsedBuilder reversed = task_document();
    // Swaps only the positions in the list; ordinals and ranges stay with their sections, so every
    // answer must stay the same.
    std::swap(reversed.parsed().sections[0], reversed.parsed().sections[1]);
    const SectionLocator scanning(reversed.parsed());
    // Runs up to and including the text size, so the offset just past the end is compared as well.
    for (std::uint64_t offset = 0; offset <= parsed.raw_markdown.size(); ++offset) {
        EXPECT_EQ(scanning.locate(offset), locator.locate(offset)) << offset;
    }
}

TEST(SectionLocator, PreambleRange) {
    ParsedBuilder builder = task_document();
    const auto range = preamble_range(builder.parsed());
    ASSERT_TRUE(range.has_value());
    const std::string text = kText;
    // "# Title" is 7 bytes long and starts at byte 21, so the preamble starts at 28, on the
    // newline that ends the title line. Its 20 bytes run up to "## Phase" at 48.
    EXPECT_EQ(range->start_byte, text.find("# Title") + 7);
    EXPECT_EQ(range->end_byte, text.find("## Phase"));
    EXPECT_EQ(range->start_line, 4u);  // the line of the title's end
    EXPECT_EQ(range->end_line, 8u);    // one past the blank line before "## Phase"

    // A blank preamble has no row, yet its bounds still locate offsets as the preamble.
    builder.preamble("\n \t\n", " \xE2\x80\x83\n");  // spaces, tab, an em space
    // The em space is not ASCII, so the blank test has to recognise Unicode white space. The
    // document text itself is unchanged; only the preamble fields were replaced.
    EXPECT_EQ(preamble_range(builder.parsed()), std::nullopt);
    EXPECT_EQ(SectionLocator(builder.parsed()).locate(builder.parsed().tags[1].range.start_byte),
              0u);

    // Without headings the preamble is the whole text; an empty text gives an empty range.
    ParsedBuilder plain("just text\nand more");
    plain.preamble("just text\nand more", "just text and more");
    EXPECT_EQ(preamble_range(plain.parsed()), (markdown::SourceRange{0, 18, 1, 3}));
    ParsedBuilder empty("");
    // The plain text "x" is there only to be non-blank; with blank plain text there would be no
    // range at all.
    empty.preamble("", "x");
    EXPECT_EQ(preamble_range(empty.parsed()), (markdown::SourceRange{0, 0, 1, 1}));
}

TEST(SectionRows, PreambleAndAuthoredSections) {
    auto db = schema_database();
    insert_document(db, "task:a");
    ParsedBuilder builder = task_document();
    builder.parsed().sections[1].heading_ordinal = 9;  // names no heading
    // The batch points at the builder's document instead of copying it, so the later change to the
    // heading level reaches the next insert without rebuilding the batch.
    const BatchDocument batch[] = {{"task:a", 0, &builder.parsed()}};
    const auto written = insert_sections(db, batch);
    ASSERT_TRUE(written.ok()) << written.error().message();
    // One preamble row and two authored sections. The unknown heading ordinal 9 does not stop the
    // insert.
    EXPECT_EQ(written.value(), 3u);
    EXPECT_EQ(
        rows(db,
             "SELECT ordinal, heading_ordinal, heading_level, heading_text, "
             "heading_slug, heading_path, semantic_kind, phase_key, phase_title, "
             "plain_text, start_line, end_line FROM sections ORDER BY ordinal"),
        (Rows{
            {"0", "NULL", "NULL", "NULL", "NULL", "Title", "NULL", "NULL", "NULL",
             "Intro #pre text.", "4", "8"},
            {"1", "2", "2", "Phase 1: Build", "Phase 1: Build", "Title > Phase 1: Build", "phase",
             "1", "Build", "plain 2", "8", "12"},
            // Its path comes from its heading: none, like the heading's columns.
            {"2", "9", "NULL", "NULL", "NULL", "", "NULL", "NULL", "NULL", "plain 3", "12", "15"},
        }));
    // The raw column keeps the surrounding blank lines that the plain text drops.
    EXPECT_EQ(rows(db, "SELECT raw_markdown FROM sections WHERE ordinal = 0"),
              (Rows{{"\n\nIntro #pre text.\n\n"}}));

    // Without a level-1 heading the preamble's heading path is empty.
    builder.parsed().headings[0].level = 2;
    // The earlier rows have to go first, because document and ordinal together must be unique.
    run(db, "DELETE FROM sections");
    ASSERT_TRUE(insert_sections(db, batch).ok());
    EXPECT_EQ(rows(db, "SELECT heading_path FROM sections WHERE ordinal = 0"), (Rows{{""}}));
    // A second section with an ordinal already written fails its key.
    const auto again = insert_sections(db, batch);
    // The preamble is the first row of the batch, so it is the one that collides and that the
    // message names.
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().message(),
              "insert preamble section: UNIQUE constraint failed: sections.document_identity, "
              "sections.ordinal");
}

// Authored sections go in several rows a statement, preamble rows one at a time between them:
// the rows keep the batch's order and their values across statement ends, and a failure still
// names the kind of section.
TEST(SectionRows, RunsOfAuthoredSectionsAcrossStatements) {
    auto db = schema_database();
    ParsedBuilder with_preamble = task_document();
    ParsedBuilder many = task_document();  // no preamble, 21 authored sections
    // Empty plain text counts as blank, so this document gets no preamble row and its sections can
    // follow those of the previous document without a break.
    many.parsed().preamble_plain_text.clear();
    // A copy, not a reference: the push_back calls below may move the vector's elements.
    const markdown::MarkdownSection second = many.parsed().sections[1];
    for (std::uint64_t ordinal = 3; ordinal <= 21; ++ordinal) {
        // The copies share heading, range and text and differ only in ordinal, so a row shifted by
        // one shows up in the ordinal column.
        many.parsed().sections.push_back(second);
        many.parsed().sections.back().ordinal = ordinal;
    }
    ParsedBuilder few = task_document();  // no preamble, 2 authored sections
    few.parsed().preamble_plain_text.clear();
    for (const char* identity : {"task:a", "task:b", "task:c", "task:d"}) {
        insert_document(db, identity);
    }
    // Preambles stand only at the start of the first and the last document. Between them lies an
    // unbroken run of 2 + 21 + 2 = 25 authored rows from three documents.
    const BatchDocument batch[] = {{"task:a", 0, &with_preamble.parsed()},
                                   {"task:b", 1, &many.parsed()},
                                   {"task:c", 2, &few.parsed()},
                                   {"task:d", 3, &with_preamble.parsed()}};
    const auto written = insert_sections(db, batch);
    ASSERT_TRUE(written.ok()) << written.error().message();
    // 3 + 21 + 2 + 3, with the preambles of the first and last documents counted.
    EXPECT_EQ(written.value(), 29u);
    Rows order{{"task:a", "0"}, {"task:a", "1"}, {"task:a", "2"}};
    for (int ordinal = 1; ordinal <= 21; ++ordinal) {
        order.push_back({"task:b", std::to_string(ordinal)});
    }
    order.insert(
        order.end(),
        {{"task:c", "1"}, {"task:c", "2"}, {"task:d", "0"}, {"task:d", "1"}, {"task:d", "2"}});
    // Rowids grow as rows are inserted, so this order is the order of writing, not that of the
    // key.
    EXPECT_EQ(rows(db, "SELECT document_identity, ordinal FROM sections ORDER BY rowid"), order);
    // The last row of a full statement, the first of the next and the last of the run.
    EXPECT_EQ(rows(db,
                   "SELECT ordinal, heading_ordinal, heading_text, heading_path, plain_text, "
                   "start_line, end_line FROM sections WHERE document_identity = 'task:b' "
                   "AND ordinal IN (16, 17, 21) ORDER BY ordinal"),
              (Rows{{"16", "3", "Deep \xC3\xA9", "Title > Phase 1: Build > Deep \xC3\xA9",
                     "plain 3", "12", "15"},
                    {"17", "3", "Deep \xC3\xA9", "Title > Phase 1: Build > Deep \xC3\xA9",
                     "plain 3", "12", "15"},
                    {"21", "3", "Deep \xC3\xA9", "Title > Phase 1: Build > Deep \xC3\xA9",
                     "plain 3", "12", "15"}}));
    // Has no preamble, so the collision happens in an authored row and the message names that kind
    // instead.
    const BatchDocument again[] = {{"task:c", 2, &few.parsed()}};
    const auto failed = insert_sections(db, again);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message(),
              "insert authored section: UNIQUE constraint failed: sections.document_identity, "
              "sections.ordinal");
}

TEST(TagRows, EachTagWithTheSectionOfItsStart) {
    auto db = schema_database();
    insert_document(db, "task:a");
    ParsedBuilder builder = task_document();
    const BatchDocument batch[] = {{"task:a", 0, &builder.parsed()}};
    // No section rows exist in this database, so the section ordinal must come from the document's
    // own ranges, not from the sections table.
    const auto written = insert_tags(db, batch);
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.value(), 3u);
    // The front matter tag lies outside every section and gets NULL, which is distinct from the
    // preamble's 0. End lines are again one past the tag's line.
    EXPECT_EQ(rows(db,
                   "SELECT ordinal, section_ordinal, name, raw_source, source_line, "
                   "start_line, end_line FROM tags ORDER BY ordinal"),
              (Rows{{"1", "NULL", "front", "#front", "2", "2", "3"},
                    {"2", "0", "pre", "#pre", "6", "6", "7"},
                    {"3", "2", "deep", "#deep", "14", "14", "15"}}));
    // No document row has this identity, so the foreign key rejects the first tag.
    const BatchDocument missing[] = {{"task:none", 0, &builder.parsed()}};
    const auto refused = insert_tags(db, missing);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), "insert tag: FOREIGN KEY constraint failed");
}

// More tags than one statement takes: a full statement, then the rest, across documents, in
// batch and tag order.
TEST(TagRows, TagsBeyondOneStatement) {
    // Integer division plus one always gives more tags than the limit: a limit of 100, for
    // example, would give 34 documents and 102 tags.
    constexpr std::size_t kDocuments = kTagsPerStatement / 3 + 1;  // 3 tags each
    auto db = schema_database();
    ParsedBuilder builder = task_document();
    std::vector<std::string> identities;
    for (std::size_t i = 0; i < kDocuments; ++i) {
        identities.push_back("task:" + std::to_string(1000 + i));
        insert_document(db, identities.back());
    }
    // Filled in a second loop, once identities has stopped growing, so the batch cannot refer to a
    // string that a later push_back moves. All entries share one parsed document.
    std::vector<BatchDocument> batch;
    for (std::size_t i = 0; i < kDocuments; ++i) {
        batch.push_back({identities[i], i, &builder.parsed()});
    }
    const auto written = insert_tags(db, batch);
    ASSERT_TRUE(written.ok()) << written.error().message();
    EXPECT_EQ(written.value(), kDocuments * 3);
    EXPECT_EQ(rows(db, "SELECT count(*) FROM tags"), (Rows{{std::to_string(kDocuments * 3)}}));
    // From the last row of the full statement on.
    const std::string before_last = identities[kDocuments - 2];
    const std::string last = identities[kDocuments - 1];
    // Four rows are expected from the row before the limit on, which fits only a limit that is one
    // more than a multiple of three: with 100, rows 99 to 102. A limit of another form needs a
    // different expected list.
    EXPECT_EQ(rows(db, "SELECT document_identity, ordinal, name FROM tags WHERE rowid >= " +
                           std::to_string(kTagsPerStatement - 1) + " ORDER BY rowid"),
              (Rows{{before_last, "3", "deep"},
                    {last, "1", "front"},
                    {last, "2", "pre"},
                    {last, "3", "deep"}}));
}

}  // namespace
}  // namespace tovra::memory::engine::publication::detail
