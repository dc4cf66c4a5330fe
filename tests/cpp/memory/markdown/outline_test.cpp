/*
 * Checks how build_outline divides a text by its headings and how assign_item_sections then places
 * list items in the result. The text is mere filler, so the hand-made heading list alone decides
 * the outcome. The first level-one heading is the title and gets no section; each other heading
 * opens one that runs to the next heading of any level or to the end of the text. The outline has
 * to be built first, since the items are placed by its sections and preamble.
 */
#include "memory/markdown/detail/outline.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovra::memory::markdown::detail {
namespace {

// Headings given as (level, text, start, end) over a text of `length` bytes of "x".
struct HeadingAt {
    std::uint8_t level;
    std::string text;
    std::uint64_t start;
    std::uint64_t end;
};

// The index must be built over the same text the offsets refer to, because it completes each
// range. Ordinals count from 1 in the order given, and fields not set here keep their defaults.
std::vector<MarkdownHeading> headings_of(const std::vector<HeadingAt>& wanted,
                                         const LineIndex& index) {
    std::vector<MarkdownHeading> headings;
    for (const HeadingAt& at : wanted) {
        MarkdownHeading heading;
        heading.level = at.level;
        heading.text = at.text;
        heading.range = index.source_range(at.start, at.end);
        heading.ordinal = headings.size() + 1;
        headings.push_back(heading);
    }
    return headings;
}

struct Expected {
    std::uint64_t heading_ordinal;
    std::uint64_t start;
    std::uint64_t end;
};

// The size check is fatal because the loop indexes both lists. It leaves only this helper, so the
// calling test carries on after a mismatch.
void expect_sections(const Outline& outline, const std::vector<Expected>& expected) {
    ASSERT_EQ(outline.sections.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(outline.sections[i].ordinal, i + 1);
        EXPECT_EQ(outline.sections[i].heading_ordinal, expected[i].heading_ordinal);
        EXPECT_EQ(outline.sections[i].range.start_byte, expected[i].start);
        EXPECT_EQ(outline.sections[i].range.end_byte, expected[i].end);
    }
}

TEST(BuildOutline, WithoutHeadingsThePreambleIsTheWholeText) {
    const std::string text(30, 'x');
    const LineIndex index(text);
    const Outline outline = build_outline({}, text, index);
    EXPECT_FALSE(outline.title_heading.has_value());
    EXPECT_EQ(outline.preamble.start, 0u);
    EXPECT_EQ(outline.preamble.end, 30u);
    EXPECT_TRUE(outline.sections.empty());
}

TEST(BuildOutline, ALevelTwoHeadingBeforeTheTitleGetsASectionEndingAtTheTitle) {
    const std::string text(100, 'x');
    const LineIndex index(text);
    const auto headings =
        headings_of({{2, "Early", 0, 8}, {1, "Title", 20, 28}, {2, "Body", 60, 68}}, index);
    const Outline outline = build_outline(headings, text, index);
    // title_heading is an index counted from 0, so 1 means the second heading, whereas
    // heading_ordinal in the sections counts from 1. The preamble runs from the end of the title
    // heading at 28 to the next heading at 60.
    EXPECT_EQ(outline.title_heading, 1u);
    EXPECT_EQ(title_of(headings, outline), "Title");
    EXPECT_EQ(outline.preamble.start, 28u);
    EXPECT_EQ(outline.preamble.end, 60u);
    expect_sections(outline, {{1, 0, 20}, {3, 60, 100}});
}

TEST(BuildOutline, LaterLevelOneHeadingsGetSectionsAndDoNotEndThePreamble) {
    const std::string text(100, 'x');
    const LineIndex index(text);
    const auto headings =
        headings_of({{1, "A", 0, 4}, {1, "B", 30, 34}, {3, "C", 50, 55}, {2, "D", 70, 75}}, index);
    const Outline outline = build_outline(headings, text, index);
    // The preamble passes over B, a second level-one heading at 30, and stops at C, the first
    // deeper one. It thus overlaps the section of B, which covers 30 to 50.
    EXPECT_EQ(outline.preamble.start, 4u);
    EXPECT_EQ(outline.preamble.end, 50u);
    expect_sections(outline, {{2, 30, 50}, {3, 50, 70}, {4, 70, 100}});
}

TEST(BuildOutline, AnEmptyFirstTitleIsStillTheTitleHeading) {
    const std::string text(40, 'x');
    const LineIndex index(text);
    const auto headings = headings_of({{1, "", 0, 2}, {1, "Real", 10, 16}}, index);
    const Outline outline = build_outline(headings, text, index);
    // The empty heading keeps its role and "Real" is not promoted in its place; it gets an
    // ordinary section instead. With no deeper heading after it, the preamble reaches the end of
    // the text.
    EXPECT_EQ(outline.title_heading, 0u);
    EXPECT_FALSE(title_of(headings, outline).has_value());
    EXPECT_EQ(outline.preamble.start, 2u);
    EXPECT_EQ(outline.preamble.end, 40u);
    expect_sections(outline, {{2, 10, 40}});
}

TEST(AssignItemSections, PrefersASectionThenThePreamble) {
    const std::string text(100, 'x');
    const LineIndex index(text);
    const auto headings =
        headings_of({{2, "Early", 0, 8}, {1, "Title", 20, 28}, {2, "Body", 60, 68}}, index);
    const Outline outline = build_outline(headings, text, index);
    std::vector<MarkdownListItem> items(5);
    const std::uint64_t starts[] = {3, 22, 30, 60, 99};
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].range = index.source_range(starts[i], starts[i] + 1);
    }
    // The sections cover 0-20 and 60-100, the preamble 28-60. Offset 3 falls in section 1, 30 in
    // the preamble, which is written as ordinal 0, and 22 in neither. A section includes its first
    // byte, so 60 belongs to section 2.
    assign_item_sections(items, outline.sections, outline.preamble);
    EXPECT_EQ(items[0].section_ordinal, 1u);
    EXPECT_FALSE(items[1].section_ordinal.has_value());  // inside the title heading
    EXPECT_EQ(items[2].section_ordinal, 0u);
    EXPECT_EQ(items[3].section_ordinal, 2u);
    EXPECT_EQ(items[4].section_ordinal, 2u);
}

}  // namespace
}  // namespace tovra::memory::markdown::detail
