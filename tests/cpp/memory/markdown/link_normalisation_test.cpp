/*
 * Checks how normalise_links turns a loose collection of links into its final form: sorted by
 * range, stripped of adjacent repeats, numbered from 1 and tied to the list item that encloses
 * each. The links and items are built by hand from byte offsets, so no parser is involved. The
 * function changes the vector it is given, and the tests read the results back from that same
 * vector. The last test computes the enclosing item by a slow exhaustive search and compares the
 * two answers on random layouts.
 */
#include "memory/markdown/detail/link_normalisation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovra::memory::markdown::detail {
namespace {

// The last two range values are the same for every link, so only the byte offsets can decide order
// and enclosure. The ordinal is left for normalise_links to fill in.
MarkdownLink link(std::uint64_t start, std::uint64_t end, LinkSyntaxKind kind,
                  std::string target = "t") {
    MarkdownLink result;
    result.range = {start, end, 1, 2};
    result.syntax_kind = kind;
    result.target = std::move(target);
    return result;
}

// Without a relationship argument the item stands for one that has no key, and a link attached to
// it is expected to end up with none as well.
MarkdownListItem item(std::uint64_t ordinal, std::uint64_t start, std::uint64_t end,
                      std::uint64_t depth, RelationshipKind relationship = RelationshipKind::none) {
    MarkdownListItem result;
    result.ordinal = ordinal;
    result.range = {start, end, 1, 2};
    result.nesting_depth = depth;
    result.relationship_kind = relationship;
    return result;
}

TEST(NormaliseLinks, SortsStablyAndDropsRepeatsOfTheLinkBefore) {
    // The start decides first and the end second, so 0-5 comes first and 10-15 goes ahead of the
    // four links at 10-20. The targets serve only to tell the links apart afterwards.
    std::vector<MarkdownLink> links = {
        link(10, 20, LinkSyntaxKind::markdown, "first"),
        link(0, 5, LinkSyntaxKind::wikilink, "early"),
        link(10, 20, LinkSyntaxKind::wikilink, "other kind"),
        link(10, 20, LinkSyntaxKind::markdown, "second"),
        link(10, 15, LinkSyntaxKind::external_url, "shorter"),
        link(10, 20, LinkSyntaxKind::wikilink, "repeat"),
    };
    normalise_links(links, {});
    std::vector<std::string> targets;
    for (const MarkdownLink& l : links) {
        targets.push_back(l.target);
        // The current target has already been pushed, so the size is the link's position counted
        // from 1. Ordinals therefore follow the sorted order, not the order of insertion.
        EXPECT_EQ(l.ordinal, targets.size());
        EXPECT_FALSE(l.list_item_ordinal.has_value());
        EXPECT_EQ(l.relationship_kind, RelationshipKind::none);
    }
    // Equal ranges keep their order: markdown, wiki link, markdown, wiki link. Each differs in
    // kind from the link directly before it, so all four stay.
    EXPECT_EQ(targets, (std::vector<std::string>{"early", "shorter", "first", "other kind",
                                                 "second", "repeat"}));
    // All three share range and kind, so only the first in input order is kept, even though their
    // targets differ.
    std::vector<MarkdownLink> repeated = {link(3, 4, LinkSyntaxKind::embed, "a"),
                                          link(3, 4, LinkSyntaxKind::embed, "b"),
                                          link(3, 4, LinkSyntaxKind::embed, "c")};
    normalise_links(repeated, {});
    ASSERT_EQ(repeated.size(), 1u);
    EXPECT_EQ(repeated[0].target, "a");
}

// An item encloses a link when it starts no later and ends no earlier, with equal ends allowed.
// The relationship comes from the chosen item alone: the link at 20-30 gets none from item 2,
// although the outer item 1 has depends_on.
TEST(NormaliseLinks, AttachesTheDeepestEnclosingItem) {
    const std::vector<MarkdownListItem> items = {
        item(1, 0, 100, 0, RelationshipKind::depends_on),
        item(2, 10, 50, 1),  // nested, no key of its own
        item(3, 60, 100, 1, RelationshipKind::supersedes),
        item(4, 200, 220, 0),
    };
    std::vector<MarkdownLink> links = {
        link(5, 8, LinkSyntaxKind::wikilink),      // only item 1
        link(20, 30, LinkSyntaxKind::wikilink),    // items 1 and 2: 2 is deeper
        link(45, 55, LinkSyntaxKind::wikilink),    // crosses item 2's end: item 1
        link(60, 100, LinkSyntaxKind::markdown),   // exactly item 3
        link(150, 160, LinkSyntaxKind::markdown),  // no item
        link(210, 230, LinkSyntaxKind::markdown),  // runs past item 4
    };
    // The links are already in range order and none repeats another, so sorting leaves their
    // positions alone and index i still matches the expected lists below.
    normalise_links(links, items);
    const std::vector<std::optional<std::uint64_t>> expected_items = {
        1, 2, 1, 3, std::nullopt, std::nullopt};
    const std::vector<RelationshipKind> expected_kinds = {
        RelationshipKind::depends_on, RelationshipKind::none, RelationshipKind::depends_on,
        RelationshipKind::supersedes, RelationshipKind::none, RelationshipKind::none};
    for (std::size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ(links[i].list_item_ordinal, expected_items[i]) << i;
        EXPECT_EQ(links[i].relationship_kind, expected_kinds[i]) << i;
    }
}

TEST(NormaliseLinks, BreaksTiesByLaterStartThenLaterOrdinal) {
    // Items whose ranges overlap without nesting cannot come from the parser, but the choice
    // among equally deep items is still defined.
    const std::vector<MarkdownListItem> items = {
        item(1, 0, 50, 1, RelationshipKind::related),
        item(2, 5, 50, 1, RelationshipKind::implements),
        item(3, 5, 40, 1, RelationshipKind::documents),
    };
    // Item 3 ends at 40 and cannot hold a link that ends at 45. Items 1 and 2 remain, both at
    // depth 1, and the start at 5 beats the start at 0.
    std::vector<MarkdownLink> late_start = {link(10, 45, LinkSyntaxKind::wikilink)};
    normalise_links(late_start, items);
    EXPECT_EQ(late_start[0].list_item_ordinal, 2u);
    // Now all three items enclose the link. Items 2 and 3 tie on depth and on start, so the later
    // ordinal wins.
    std::vector<MarkdownLink> same_start = {link(10, 20, LinkSyntaxKind::wikilink)};
    normalise_links(same_start, items);
    EXPECT_EQ(same_start[0].list_item_ordinal, 3u);
    EXPECT_EQ(same_start[0].relationship_kind, RelationshipKind::documents);
}

// The attachment agrees with the plain definition (every item tested for every link) on many
// random item layouts.
TEST(NormaliseLinks, MatchesTheDirectDefinitionOnRandomLayouts) {
    // The fixed seed lets a failing round be reproduced by running the same build again.
    std::uint64_t seed = 12345;
    // The state is captured by reference, so successive calls walk through one sequence. Unsigned
    // multiplication wraps around, which is well defined. The shift discards the low bits, which
    // in a generator of this type repeat after short periods, and the remainder lies between 0 and
    // bound - 1.
    const auto next = [&seed](std::uint64_t bound) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (seed >> 33) % bound;
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<MarkdownListItem> items;
        const std::uint64_t item_count = next(12);
        // Starts run from 0 to 59 and lengths from 0 to 39, so empty ranges occur. Depth is drawn
        // independently of the ranges, which yields overlaps and ties that a real item tree would
        // not have.
        for (std::uint64_t i = 0; i < item_count; ++i) {
            const std::uint64_t start = next(60);
            items.push_back(item(i + 1, start, start + next(40), next(4)));
        }
        std::vector<MarkdownLink> links;
        // The count is drawn once, when the loop starts, and then counted down.
        for (std::uint64_t i = next(15); i > 0; --i) {
            const std::uint64_t start = next(80);
            links.push_back(link(start, start + next(20), LinkSyntaxKind::wikilink));
        }
        normalise_links(links, items);
        for (const MarkdownLink& l : links) {
            std::optional<std::size_t> best;
            for (std::size_t i = 0; i < items.size(); ++i) {
                const MarkdownListItem& it = items[i];
                if (it.range.start_byte > l.range.start_byte ||
                    it.range.end_byte < l.range.end_byte) {
                    continue;
                }
                // The tuples compare depth, then start, then index. Because i only grows, a full
                // tie on depth and start goes to the later item: with depth 1 and start 5 at
                // indexes 1 and 2, (1, 5, 2) beats (1, 5, 1). This is the same rule the tie test
                // above spells out.
                if (!best || std::tie(it.nesting_depth, it.range.start_byte, i) >=
                                 std::tie(items[*best].nesting_depth, items[*best].range.start_byte,
                                          *best)) {
                    best = i;
                }
            }
            // The search works with positions in the vector, while a link stores the item's
            // ordinal, so the winner has to be translated. No enclosing item means no ordinal.
            const std::optional<std::uint64_t> expected =
                best ? std::optional<std::uint64_t>(items[*best].ordinal) : std::nullopt;
            ASSERT_EQ(l.list_item_ordinal, expected) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace tovra::memory::markdown::detail
