#include "memory/graph/packed_links.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tovra::memory::graph {
namespace {

using markdown::LinkSyntaxKind;
using markdown::MarkdownLink;
using markdown::RelationshipKind;

constexpr std::uint64_t kBeyond32Bits = std::uint64_t{1} << 40;

// A link with every part given, its texts long enough to leave the string's own storage.
MarkdownLink full_link(std::uint64_t ordinal, std::uint64_t start) {
    MarkdownLink link;
    link.list_item_ordinal = UINT64_MAX;
    link.target = "a target longer than sixteen bytes " + std::to_string(ordinal);
    link.raw_source = "[[" + link.target + "#Heading|shown]]";
    link.alias = "shown";
    link.display_text = "";  // present but empty
    link.heading_fragment = "Heading";
    link.ordinal = ordinal;
    link.source_line = kBeyond32Bits + 3;
    link.range = {start, start + 40, kBeyond32Bits + 3, kBeyond32Bits + 4};
    link.syntax_kind = LinkSyntaxKind::wikilink;
    link.relationship_kind = RelationshipKind::depends_on;
    return link;
}

// What a view gives back, as the values of a link (and the section beside it).
std::pair<MarkdownLink, std::optional<std::uint64_t>> unpacked(const LinkView& view) {
    MarkdownLink link;
    link.list_item_ordinal = view.list_item_ordinal;
    link.target = view.target;
    link.raw_source = view.raw_source;
    const auto text = [](std::optional<std::string_view> value) {
        return value ? std::optional<std::string>(*value) : std::nullopt;
    };
    link.alias = text(view.alias);
    link.display_text = text(view.display_text);
    link.heading_fragment = text(view.heading_fragment);
    link.ordinal = view.ordinal;
    link.source_line = view.source_line;
    link.range = view.range;
    link.syntax_kind = view.syntax_kind;
    link.relationship_kind = view.relationship_kind;
    return {link, view.section};
}

std::vector<std::pair<MarkdownLink, std::optional<std::uint64_t>>> links_of(
    const PackedLinks& packed, std::size_t document) {
    std::vector<std::pair<MarkdownLink, std::optional<std::uint64_t>>> links;
    PackedLinks::Cursor cursor = packed.links_of(document);
    for (LinkView view; cursor.next(view);) {
        links.push_back(unpacked(view));
    }
    return links;
}

// A document of two sections (bytes 10-20 and 20-30) after a preamble up to byte 10.
markdown::ParsedMarkdown sectioned() {
    markdown::ParsedMarkdown parsed;
    parsed.raw_markdown = std::string(30, 'x');
    markdown::MarkdownHeading title;
    title.text = "Title";
    title.slug = "title";
    title.ordinal = 1;
    title.range = {0, 5, 1, 2};
    markdown::MarkdownHeading first = title;
    first.text = "First heading with a long text";
    first.slug = "first-heading-with-a-long-text";
    first.ordinal = 2;
    first.level = 2;
    first.range = {10, 15, 3, 4};
    markdown::MarkdownHeading second = first;
    second.text = "";
    second.slug = "";
    second.ordinal = 3;
    second.range = {20, 25, 5, 6};
    parsed.headings = {title, first, second};
    markdown::MarkdownSection one;
    one.ordinal = 1;
    one.heading_ordinal = 2;
    one.range = {10, 20, 3, 5};
    markdown::MarkdownSection two = one;
    two.ordinal = 2;
    two.heading_ordinal = 3;
    two.range = {20, 30, 5, 7};
    parsed.sections = {one, two};
    return parsed;
}

// Every value of a link comes back as it went in: numbers beyond 32 bits, absent and present
// optional parts, empty texts; each link with the section that holds its start.
TEST(PackedLinks, LinksComeBackWithTheirSections) {
    markdown::ParsedMarkdown parsed = sectioned();
    MarkdownLink bare;  // nothing optional, empty target
    bare.ordinal = 1;
    bare.range = {6, 8, 1, 1};  // in the preamble
    bare.syntax_kind = LinkSyntaxKind::external_url;
    parsed.links = {bare, full_link(2, 12), full_link(3, 25), full_link(4, kBeyond32Bits)};

    PackedLinks packed;
    packed.add(nullptr);
    packed.add(&parsed);
    packed.add(nullptr);
    const markdown::ParsedMarkdown empty;
    packed.add(&empty);

    ASSERT_EQ(packed.documents(), 4u);
    EXPECT_EQ(packed.links(), 4u);
    EXPECT_FALSE(packed.parsed(0));
    EXPECT_TRUE(packed.parsed(1));
    EXPECT_FALSE(packed.parsed(2));
    EXPECT_TRUE(packed.parsed(3));
    EXPECT_TRUE(links_of(packed, 0).empty());
    EXPECT_TRUE(links_of(packed, 3).empty());
    EXPECT_EQ(packed.link_count(1), 4u);
    const auto links = links_of(packed, 1);
    ASSERT_EQ(links.size(), 4u);
    const std::optional<std::uint64_t> sections[] = {0, 1, 2, std::nullopt};
    for (std::size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ(links[i].first, parsed.links[i]) << i;
        EXPECT_EQ(links[i].second, sections[i]) << i;
    }

    // Read for their targets alone, the same links give the same values.
    PackedLinks::Cursor cursor = packed.links_of(1);
    std::size_t read = 0;
    for (LinkTargetView view; cursor.next_target(view); ++read) {
        ASSERT_LT(read, parsed.links.size());
        const MarkdownLink& link = parsed.links[read];
        EXPECT_EQ(view.target, link.target) << read;
        EXPECT_EQ(view.heading_fragment, link.heading_fragment) << read;
        EXPECT_EQ(view.ordinal, link.ordinal) << read;
        EXPECT_EQ(view.syntax_kind, link.syntax_kind) << read;
        EXPECT_EQ(view.relationship_kind, link.relationship_kind) << read;
    }
    EXPECT_EQ(read, parsed.links.size());
}

// Headings come back in order with the section each opens (none for the title), and their texts
// stay in place while more documents are added.
TEST(PackedLinks, HeadingsWithTheSectionsTheyOpen) {
    const markdown::ParsedMarkdown parsed = sectioned();
    PackedLinks packed;
    packed.add(&parsed);
    const std::vector<HeadingView> headings = packed.headings_of(0);
    markdown::ParsedMarkdown large = sectioned();
    large.links.assign(12000, full_link(1, 12));  // more than a block of 1 MiB
    for (int i = 0; i < 3; ++i) {
        packed.add(&large);
    }
    ASSERT_EQ(headings.size(), 3u);
    EXPECT_EQ(headings[0].text, "Title");
    EXPECT_EQ(headings[0].slug, "title");
    EXPECT_EQ(headings[0].section, std::nullopt);
    EXPECT_EQ(headings[1].text, "First heading with a long text");
    EXPECT_EQ(headings[1].slug, "first-heading-with-a-long-text");
    EXPECT_EQ(headings[1].section, 1u);
    EXPECT_EQ(headings[2].text, "");
    EXPECT_EQ(headings[2].section, 2u);
    EXPECT_EQ(packed.links(), 36000u);
    EXPECT_EQ(links_of(packed, 3).back().first, full_link(1, 12));
    EXPECT_TRUE(packed.headings_of(1).size() == 3 && packed.headings_of(3).size() == 3);
}

// Parts packed apart and appended one after another read as one packing of every document: views
// taken before an append stay valid, parts without parsed documents or without any document
// count, and documents added after an append follow.
TEST(PackedLinks, AppendedPartsReadAsOnePacking) {
    markdown::ParsedMarkdown parsed = sectioned();
    parsed.links = {full_link(1, 12), full_link(2, 25)};
    markdown::ParsedMarkdown large = sectioned();
    large.links.assign(12000, full_link(1, 12));  // more than a block of 1 MiB

    PackedLinks whole;
    PackedLinks first;
    first.add(&parsed);
    first.add(nullptr);
    const std::vector<HeadingView> early = first.headings_of(0);
    whole.append(std::move(first));
    PackedLinks none;
    whole.append(std::move(none));
    PackedLinks unparsed;
    unparsed.add(nullptr);
    whole.append(std::move(unparsed));
    PackedLinks second;
    second.add(&large);
    second.add(&parsed);
    whole.append(std::move(second));
    whole.add(&parsed);

    ASSERT_EQ(whole.documents(), 6u);
    EXPECT_EQ(whole.links(), 12006u);
    const bool parsed_at[] = {true, false, false, true, true, true};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(whole.parsed(i), parsed_at[i]) << i;
    }
    for (const std::size_t document : {0, 4, 5}) {
        const auto links = links_of(whole, document);
        ASSERT_EQ(links.size(), 2u) << document;
        EXPECT_EQ(links[0].first, parsed.links[0]) << document;
        EXPECT_EQ(links[1].first, parsed.links[1]) << document;
        EXPECT_EQ(links[1].second, 2u) << document;
    }
    EXPECT_EQ(whole.link_count(3), 12000u);
    EXPECT_EQ(links_of(whole, 3).back().first, full_link(1, 12));
    ASSERT_EQ(early.size(), 3u);
    EXPECT_EQ(early[1].text, "First heading with a long text");
    EXPECT_EQ(whole.headings_of(5).size(), 3u);
}

// The line of a link by ordinal: the link at position ordinal - 1 when it has that ordinal, else
// the last with it; nothing for an unknown ordinal or a document without parsed content. Each
// document's links are read once for all its lines.
TEST(PackedLinks, LinkLines) {
    const auto parsed_with = [](std::vector<std::pair<std::uint64_t, std::uint64_t>> links) {
        markdown::ParsedMarkdown parsed;
        for (const auto& [ordinal, line] : links) {
            MarkdownLink link;
            link.ordinal = ordinal;
            link.source_line = line;
            parsed.links.push_back(link);
        }
        return parsed;
    };
    const auto shuffled = parsed_with({{1, 10}, {2, 20}, {7, 30}, {7, 40}, {3, 50}});
    const auto in_order = parsed_with({{1, 5}, {2, 6}, {3, 6}});
    PackedLinks packed;
    packed.add(&shuffled);
    packed.add(nullptr);
    packed.add(&in_order);
    const PackedLinks::LinkLines lines = packed.link_lines(0);
    EXPECT_EQ(lines.line(1), 10u);
    EXPECT_EQ(lines.line(2), 20u);
    EXPECT_EQ(lines.line(7), 40u);
    EXPECT_EQ(lines.line(3), 50u);
    EXPECT_EQ(lines.line(4), std::nullopt);
    EXPECT_EQ(lines.line(0), std::nullopt);
    EXPECT_EQ(packed.link_lines(1).line(1), std::nullopt);
    const PackedLinks::LinkLines ordered = packed.link_lines(2);
    EXPECT_EQ(ordered.line(1), 5u);
    EXPECT_EQ(ordered.line(3), 6u);
    EXPECT_EQ(ordered.line(4), std::nullopt);
    EXPECT_EQ(packed.lines_read(), 8u);
}

}  // namespace
}  // namespace tovra::memory::graph
