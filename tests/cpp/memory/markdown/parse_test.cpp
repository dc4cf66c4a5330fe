// Whole documents through parse: headings, title, preamble, sections, list items and links.
#include "memory/markdown/parse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "memory/markdown/heading_path.hpp"

namespace tovra::memory::markdown {
namespace {

using Path = std::vector<std::string_view>;

// With no input the title is absent, not an empty string, while the text fields are empty strings
// and the lists are empty.
TEST(Parse, EmptyTextHasNothing) {
    const ParsedMarkdown parsed = parse("");
    EXPECT_TRUE(parsed.headings.empty());
    EXPECT_TRUE(parsed.sections.empty());
    EXPECT_TRUE(parsed.list_items.empty());
    EXPECT_TRUE(parsed.code_blocks.empty());
    EXPECT_TRUE(parsed.links.empty());
    EXPECT_TRUE(parsed.tags.empty());
    EXPECT_FALSE(parsed.title.has_value());
    EXPECT_EQ(parsed.raw_markdown, "");
    EXPECT_EQ(parsed.plain_text, "");
    EXPECT_EQ(parsed.preamble_markdown, "");
    EXPECT_EQ(parsed.preamble_plain_text, "");
}

// One document covers nesting, slugs and semantic kinds together, so the indexes below follow the
// order of the headings in the source: A is 0, B is 1, C is 2, D is 3 and the phase heading is 4.
TEST(Parse, HeadingsCarryTheirPathsSlugsAndKinds) {
    const ParsedMarkdown parsed = parse(
        "# A\n\n## B\n\n### C\n\n## D\n\n## Phase 2: Rollout\n\n## Testing and "
        "Verification\n\n## Open Questions\n\n## Testing & Verification\n");
    ASSERT_EQ(parsed.headings.size(), 8u);
    EXPECT_EQ(heading_path(parsed.headings, parsed.headings[2]), (Path{"A", "B", "C"}));
    // D is at level two, so it closes both C and B; its path keeps only A, the nearest heading of
    // a lower level.
    EXPECT_EQ(heading_path(parsed.headings, parsed.headings[3]), (Path{"A", "D"}));
    const MarkdownHeading& phase = parsed.headings[4];
    EXPECT_EQ(heading_path(parsed.headings, phase), (Path{"A", "Phase 2: Rollout"}));
    // The slug lower-cases the text, drops the colon and turns spaces into hyphens, so "Phase 2:
    // Rollout" becomes "phase-2-rollout".
    EXPECT_EQ(phase.slug, "phase-2-rollout");
    EXPECT_EQ(phase.semantic_kind, SemanticKind::phase);
    // The phase key is text, not a number, and the title is what follows the colon with its
    // leading space removed.
    EXPECT_EQ(phase.phase_key, "2");
    EXPECT_EQ(phase.phase_title, "Rollout");
    EXPECT_EQ(parsed.headings[5].semantic_kind, SemanticKind::testing);
    EXPECT_EQ(parsed.headings[6].semantic_kind, SemanticKind::open_questions);
    // The kind depends on the exact wording: "Testing and Verification" is testing, but the same
    // heading written with "&" gets no kind.
    EXPECT_EQ(parsed.headings[7].semantic_kind, SemanticKind::none);
    // Ordinals count from one, so the heading with ordinal n sits at index n - 1. Lookups from a
    // section back to its heading rely on this.
    for (std::size_t i = 0; i < parsed.headings.size(); ++i) {
        EXPECT_EQ(parsed.headings[i].ordinal, i + 1);
    }
}

// Emphasis, code marks, link targets and HTML tags fall away and their inner text stays. The
// trailing {#anchor} attribute is not part of the text, nor are the extra spaces around the
// content.
TEST(Parse, HeadingTextComesFromItsInlineContent) {
    const ParsedMarkdown parsed =
        parse("#  *Risky* `code` [link](x.md) <b>x</b>  {#anchor}\n\nSetext\nline\n======\n");
    ASSERT_EQ(parsed.headings.size(), 2u);
    EXPECT_EQ(parsed.headings[0].text, "Risky code link x");
    EXPECT_EQ(parsed.headings[0].level, 1);
    // A setext heading may span several source lines; the line break inside it becomes one space.
    EXPECT_EQ(parsed.headings[1].text, "Setext line");
    EXPECT_EQ(parsed.headings[1].range.start_line, 3u);
}

TEST(Parse, TitlePreambleAndSections) {
    const std::string text =
        "# Title\n\nIntro text.\n\n## Goals\n\nShip it.\n\n### Detail\n\nMore.\n";
    const ParsedMarkdown parsed = parse(text);
    EXPECT_EQ(parsed.title, "Title");
    EXPECT_EQ(parsed.preamble_plain_text, "Intro text.");
    // The preamble starts right after the newline that ends the title line. The blank line's own
    // newline is therefore at index 0, and the text is found at index 1.
    EXPECT_EQ(parsed.preamble_markdown.find("Intro text."), 1u);
    // The title opens no section, so three headings give two sections, Goals and Detail.
    ASSERT_EQ(parsed.sections.size(), 2u);
    const MarkdownSection& goals = parsed.sections[0];
    EXPECT_EQ(goals.ordinal, 1u);
    // Section ordinals and heading ordinals are separate counts: Goals is the first section but
    // the second heading, after the title.
    EXPECT_EQ(goals.heading_ordinal, 2u);
    EXPECT_EQ(heading_path(parsed.headings, parsed.headings.at(goals.heading_ordinal - 1)),
              (Path{"Title", "Goals"}));
    // A section stops at the next heading even when that heading is deeper, so the text under
    // Detail is not repeated in Goals. The raw text keeps the heading line and the trailing blank
    // line.
    EXPECT_EQ(goals.raw_markdown, "## Goals\n\nShip it.\n\n");
    EXPECT_EQ(goals.plain_text, "Goals\nShip it.");
    EXPECT_EQ(parsed.sections[1].plain_text, "Detail\nMore.");
    // With no heading after it, the last section runs to the end of the text, final newline
    // included.
    EXPECT_EQ(parsed.sections[1].range.end_byte, text.size());
    EXPECT_EQ(parsed.headings[1].semantic_kind, SemanticKind::goal);
}

// Nothing lies between the two heading lines, so the preamble is an empty string. When no heading
// follows the title, the preamble runs to the end of the text, even without a final newline.
TEST(Parse, ATitleFollowedByALevelTwoHeadingHasABlankPreamble) {
    const ParsedMarkdown parsed = parse("# T\n## S\n");
    EXPECT_EQ(parsed.preamble_markdown, "");
    EXPECT_EQ(parsed.preamble_plain_text, "");
    EXPECT_EQ(parse("# T\n\nJust text.").preamble_plain_text, "Just text.");
}

// A later level-one heading opens a section like a deeper one does, but it does not end the
// preamble. The preamble runs on to "## Three", so the words of "# Two" belong to it although Two
// also opens the first section.
TEST(Parse, OnlyTheFirstLevelOneHeadingIsTheTitle) {
    const ParsedMarkdown parsed = parse("# One\n\na\n\n# Two\n\nb\n\n## Three\n");
    EXPECT_EQ(parsed.title, "One");
    ASSERT_EQ(parsed.sections.size(), 2u);
    EXPECT_EQ(parsed.sections[0].heading_ordinal, 2u);
    EXPECT_EQ(parsed.preamble_plain_text, "a\nTwo\nb");
}

// A lone "#" is a level-one heading without text. It still takes the role of title heading, so no
// section opens for it and "# Real" at ordinal 2 opens the first one, yet the title stays absent.
TEST(Parse, AnEmptyFirstTitleGivesNoTitleButStillOpensNoSection) {
    const ParsedMarkdown parsed = parse("#\n\nx\n\n# Real\n");
    EXPECT_FALSE(parsed.title.has_value());
    ASSERT_EQ(parsed.sections.size(), 1u);
    EXPECT_EQ(parsed.sections[0].heading_ordinal, 2u);
}

// A section that starts before the title ends where the title heading starts. The preamble covers
// only the part between the title and "## Later", not the text before the title.
TEST(Parse, ALevelTwoHeadingBeforeTheTitleGetsASection) {
    const ParsedMarkdown parsed = parse("## Early\n\n# Title\n\nintro\n\n## Later\n");
    ASSERT_EQ(parsed.sections.size(), 2u);
    EXPECT_EQ(parsed.sections[0].range.end_byte, parsed.headings[1].range.start_byte);
    EXPECT_EQ(parsed.preamble_plain_text, "intro");
}

TEST(Parse, WithoutHeadingsThePreambleIsTheWholeText) {
    const ParsedMarkdown parsed = parse("just text\n- item\n");
    EXPECT_EQ(parsed.preamble_markdown, "just text\n- item\n");
    ASSERT_EQ(parsed.list_items.size(), 1u);
    // Zero stands for the preamble. Section ordinals start at one, so the two cannot be confused.
    EXPECT_EQ(parsed.list_items[0].section_ordinal, 0u);
}

// One list item and what parsing it must give. The source doubles as the expected raw markdown, so
// each source is a single item without a final newline.
struct ItemCase {
    const char* source;
    std::optional<Checkbox> checkbox;
    const char* plain_text;
    std::optional<std::string> leading_key;
    RelationshipKind relationship;
};

TEST(Parse, ListItemsReadCheckboxesAndLeadingKeys) {
    // A checkbox needs exactly one character between its brackets, so "[xy]" stays in the text; an
    // unknown character such as "?" gives a custom state. A leading key is a single word before
    // the first colon: "two words: x" has none, and "see: a b: c" gives "see". The key also stays
    // in the plain text. Relationship names are case-sensitive, so "Depends-On" is a key without a
    // relationship.
    const ItemCase cases[] = {
        {"- [x] done item", Checkbox{"x", CheckboxState::done}, "done item", std::nullopt,
         RelationshipKind::none},
        {"- [/] paused", Checkbox{"/", CheckboxState::skipped}, "paused", std::nullopt,
         RelationshipKind::none},
        {"- [?] maybe", Checkbox{"?", CheckboxState::custom}, "maybe", std::nullopt,
         RelationshipKind::none},
        {"- [x]", Checkbox{"x", CheckboxState::done}, "", std::nullopt, RelationshipKind::none},
        {"- [xy] no", std::nullopt, "[xy] no", std::nullopt, RelationshipKind::none},
        {"1. [ ] first", Checkbox{" ", CheckboxState::open}, "first", std::nullopt,
         RelationshipKind::none},
        {"2) [ ] second", Checkbox{" ", CheckboxState::open}, "second", std::nullopt,
         RelationshipKind::none},
        {"- depends-on: [[other-task]]", std::nullopt, "depends-on: [[other-task]]", "depends-on",
         RelationshipKind::depends_on},
        {"- Depends-On: x", std::nullopt, "Depends-On: x", "Depends-On", RelationshipKind::none},
        {"- see: a b: c", std::nullopt, "see: a b: c", "see", RelationshipKind::none},
        {"- two words: x", std::nullopt, "two words: x", std::nullopt, RelationshipKind::none},
        {"- supersedes: *old*", std::nullopt, "supersedes: old", "supersedes",
         RelationshipKind::supersedes},
    };
    for (const auto& c : cases) {
        const ParsedMarkdown parsed = parse(c.source);
        // The fatal check stops the test before the first item is read from an empty list; the
        // source is printed to show which case failed.
        ASSERT_EQ(parsed.list_items.size(), 1u) << c.source;
        const MarkdownListItem& item = parsed.list_items[0];
        EXPECT_EQ(item.checkbox, c.checkbox) << c.source;
        EXPECT_EQ(item.plain_text, c.plain_text) << c.source;
        EXPECT_EQ(item.leading_key, c.leading_key) << c.source;
        EXPECT_EQ(item.relationship_kind, c.relationship) << c.source;
        EXPECT_EQ(item.raw_markdown, c.source) << c.source;
    }
}

// Items come in document order with nested ones right after their parent: a, b, inner, deeper, c,
// x, y.
TEST(Parse, ListItemsAreNumberedNestedAndOrdered) {
    const ParsedMarkdown parsed =
        parse("3. a\n7. b\n   - inner\n     - deeper\n9. c\n\n- x\n- y\n");
    ASSERT_EQ(parsed.list_items.size(), 7u);
    const auto& items = parsed.list_items;
    // Only the first number of an ordered list counts. The list starts at 3 and goes on by one, so
    // the items written as 7 and 9 become 4 and 5, and the nested items between them do not
    // disturb the count.
    EXPECT_EQ(items[0].ordered_number, 3u);
    EXPECT_EQ(items[1].ordered_number, 4u);
    EXPECT_EQ(items[4].ordered_number, 5u);
    EXPECT_EQ(items[0].kind, ListKind::ordered);
    EXPECT_EQ(items[2].kind, ListKind::unordered);
    EXPECT_FALSE(items[2].ordered_number.has_value());
    // The parent is given by its one-based ordinal, not its index: b has index 1 and ordinal 2.
    // Depth counts from zero at the top level, so inner is at 1 and deeper at 2.
    EXPECT_EQ(items[2].parent_ordinal, 2u);
    EXPECT_EQ(items[2].nesting_depth, 1u);
    EXPECT_EQ(items[3].parent_ordinal, 3u);
    EXPECT_EQ(items[3].nesting_depth, 2u);
    EXPECT_EQ(items[1].plain_text, "b");  // nested items keep their own text
    // A top-level item has no parent at all, rather than a parent of zero.
    EXPECT_FALSE(items[5].parent_ordinal.has_value());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].ordinal, i + 1);
    }
}

TEST(Parse, LinksTakeTheRelationshipOfTheirDeepestItem) {
    const ParsedMarkdown parsed = parse(
        "# Task\n\n- depends-on: [[other-task]]\n- related: [a](a.md)\n  - plain [[nested]]\n\n"
        "Outside [[free]].\n");
    ASSERT_EQ(parsed.links.size(), 4u);
    EXPECT_EQ(parsed.links[0].target, "other-task");
    EXPECT_EQ(parsed.links[0].list_item_ordinal, 1u);
    EXPECT_EQ(parsed.links[0].relationship_kind, RelationshipKind::depends_on);
    EXPECT_EQ(parsed.links[1].relationship_kind, RelationshipKind::related);
    EXPECT_EQ(parsed.links[2].target, "nested");
    // The nested link belongs to the inner item, the third in the document. That item has no
    // leading key, so the link gets no relationship and does not inherit "related" from the outer
    // item.
    EXPECT_EQ(parsed.links[2].list_item_ordinal, 3u);
    EXPECT_EQ(parsed.links[2].relationship_kind, RelationshipKind::none);
    EXPECT_FALSE(parsed.links[3].list_item_ordinal.has_value());
    for (std::size_t i = 0; i < parsed.links.size(); ++i) {
        EXPECT_EQ(parsed.links[i].ordinal, i + 1);
    }
}

TEST(Parse, ItemsGetTheSectionThatHoldsThem) {
    const ParsedMarkdown parsed = parse("- before\n\n# T\n\n- pre\n\n## S\n\n- in\n");
    ASSERT_EQ(parsed.list_items.size(), 3u);
    // Three states are kept apart: an item before the title has no section ordinal, one in the
    // preamble has 0, and one under the first section heading has 1.
    EXPECT_EQ(parsed.list_items[0].section_ordinal, std::nullopt);
    EXPECT_EQ(parsed.list_items[1].section_ordinal, 0u);
    EXPECT_EQ(parsed.list_items[2].section_ordinal, 1u);
}

TEST(Parse, FrontMatterIsHiddenFromTheDialectOnly) {
    // The front matter holds both a wiki link and a tag, so a scan that did not skip it would give
    // one link and two tags instead of none and one.
    const ParsedMarkdown parsed = parse("---\ntags: [[x]] #front\n---\n# Title\n\n#body\n");
    EXPECT_TRUE(parsed.links.empty());
    ASSERT_EQ(parsed.tags.size(), 1u);
    EXPECT_EQ(parsed.tags[0].name, "body");
}

}  // namespace
}  // namespace tovra::memory::markdown
