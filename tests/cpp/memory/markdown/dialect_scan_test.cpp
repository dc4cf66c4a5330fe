// The dialect scan on its own, with code and markdown links hidden by hand where a case needs it.
#include "memory/markdown/detail/dialect/scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovra::memory::markdown::detail::dialect {
namespace {

// Scans `text` with the spans of the given substrings (first occurrences) hidden beforehand,
// standing in for code and markdown links.
DialectScan scan(std::string_view text, const std::vector<std::string_view>& hidden = {}) {
    Mask mask(text.size());
    for (const std::string_view part : hidden) {
        // Only the first occurrence is hidden, so a part has to be written so that it finds the
        // place meant: in "%% `%%` [[plan]]" the part "`%%`", backquotes included, hides the
        // second mark, where a bare "%%" would hide the first. A part that is not in the text
        // fails the test and is named in the message.
        const std::size_t at = text.find(part);
        EXPECT_NE(at, std::string_view::npos) << part;
        mask.hide(at, at + part.size());
    }
    // The LineIndex is a temporary that ends with this expression, so the result must not point
    // into it.
    return scan_dialect(text, LineIndex(text), std::move(mask));
}

// One construct and the parts it splits into. A missing part is nullopt, not an empty string:
// "[[plan|]]" has no alias and "[[plan#]]" no fragment. The target differs, being "" in
// "[[#Goals]]".
struct WikiCase {
    const char* text;
    LinkSyntaxKind kind;
    const char* target;
    std::optional<std::string> fragment;
    std::optional<std::string> alias;
};

// The first "|" cuts off the alias, and "#" counts only before it: "[[a|b|c]]" has the alias
// "b|c", and "[[a|b#c]]" has the alias "b#c" and no fragment. Blanks around the parts are trimmed.
TEST(WikiLinks, SplitTargetFragmentAndAlias) {
    const WikiCase cases[] = {
        {"[[plan]]", LinkSyntaxKind::wikilink, "plan", std::nullopt, std::nullopt},
        {"[[ plan # Goals | the plan ]]", LinkSyntaxKind::wikilink, "plan", "Goals", "the plan"},
        {"[[#Goals]]", LinkSyntaxKind::wikilink, "", "Goals", std::nullopt},
        {"![[diagram.png]]", LinkSyntaxKind::embed, "diagram.png", std::nullopt, std::nullopt},
        {"[[plan|]]", LinkSyntaxKind::wikilink, "plan", std::nullopt, std::nullopt},
        {"[[plan#]]", LinkSyntaxKind::wikilink, "plan", std::nullopt, std::nullopt},
        {"[[a|b|c]]", LinkSyntaxKind::wikilink, "a", std::nullopt, "b|c"},
        {"[[a|b#c]]", LinkSyntaxKind::wikilink, "a", std::nullopt, "b#c"},
        {"[[[plan]]", LinkSyntaxKind::wikilink, "[plan", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const DialectScan result = scan(c.text);
        // ASSERT leaves the test when the count is wrong, because the next line reads links[0].
        ASSERT_EQ(result.links.size(), 1u) << c.text;
        const MarkdownLink& link = result.links[0];
        EXPECT_EQ(link.syntax_kind, c.kind) << c.text;
        EXPECT_EQ(link.target, c.target) << c.text;
        EXPECT_EQ(link.heading_fragment, c.fragment) << c.text;
        EXPECT_EQ(link.alias, c.alias) << c.text;
        // Without an alias there is no display text either; the target does not stand in for it.
        EXPECT_EQ(link.display_text, c.alias) << c.text;
        // Source and range take in the brackets and an embed's "!". For "[[[plan]]" they run from
        // 0 to 9: the first two brackets open the link and the third belongs to the target.
        EXPECT_EQ(link.raw_source, c.text) << c.text;
        EXPECT_EQ(link.range.start_byte, 0u);
        EXPECT_EQ(link.range.end_byte, std::string_view(c.text).size());
    }
}

// A link needs a target or a fragment, so an alias alone, "[[|x]]", gives nothing. A line feed or
// a carriage return breaks the construct, one "]" does not close it, and the two opening brackets
// must touch.
TEST(WikiLinks, NothingIsRecordedForEmptyOrBrokenConstructs) {
    for (const char* text : {"[[ ]]", "[[|x]]", "[[]]", "[[pl\nan]]", "[[pl\ran]]", "[[plan]", "[[",
                             "![[", "[ [plan]]"}) {
        EXPECT_TRUE(scan(text).links.empty()) << text;
    }
}

TEST(WikiLinks, AnEmptyConstructStillEndsWhereItCloses) {
    // "[[ ]]" is skipped whole, so its closing brackets open nothing.
    const DialectScan result = scan("[[ ]]]] [[b]]");
    ASSERT_EQ(result.links.size(), 1u);
    EXPECT_EQ(result.links[0].target, "b");
}

// Openers found among other text: an embed's "!" just before the brackets, a "!" or "[" that
// opens nothing before one that does, and a hidden "!" that leaves a plain wiki link.
TEST(WikiLinks, OpenersAmongOtherText) {
    const struct {
        const char* text;
        std::vector<std::pair<LinkSyntaxKind, std::string>> links;  // kind and raw source
    } cases[] = {
        {"see ![[a.png]] and [[b]]",
         {{LinkSyntaxKind::embed, "![[a.png]]"}, {LinkSyntaxKind::wikilink, "[[b]]"}}},
        {"!![[a]]", {{LinkSyntaxKind::embed, "![[a]]"}}},
        {"! [[a]]", {{LinkSyntaxKind::wikilink, "[[a]]"}}},
        {"![x ![[a]] [y [[b]]",
         {{LinkSyntaxKind::embed, "![[a]]"}, {LinkSyntaxKind::wikilink, "[[b]]"}}},
        {"[![[a]]", {{LinkSyntaxKind::embed, "![[a]]"}}},
        {"!\n[[a]]", {{LinkSyntaxKind::wikilink, "[[a]]"}}},
        {"no brackets at all!", {}},
    };
    for (const auto& c : cases) {
        const DialectScan result = scan(c.text);
        std::vector<std::pair<LinkSyntaxKind, std::string>> found;
        for (const MarkdownLink& link : result.links) {
            found.emplace_back(link.syntax_kind, link.raw_source);
        }
        // The raw source shows where a construct was taken to begin: in "!![[a]]" only the second
        // "!" belongs to the embed.
        EXPECT_EQ(found, c.links) << c.text;
    }
    const DialectScan hidden = scan("x![[a]]", {"!"});
    ASSERT_EQ(hidden.links.size(), 1u);
    EXPECT_EQ(hidden.links[0].syntax_kind, LinkSyntaxKind::wikilink);
    EXPECT_EQ(hidden.links[0].range.start_byte, 2u);
}

TEST(WikiLinks, HiddenBytesStopTheConstruct) {
    EXPECT_TRUE(scan("`[[plan]]`", {"`[[plan]]`"}).links.empty());
    EXPECT_TRUE(scan("[[pl`a`n]]", {"`a`"}).links.empty());
    EXPECT_TRUE(scan("[x [[plan]]](t.md)", {"[x [[plan]]](t.md)"}).links.empty());
    // The visible brackets at bytes 6 and 10 do not pair up across the hidden bytes 7 to 9, so
    // nothing closes the link.
    const DialectScan closer_hidden = scan("[[plan]`]`]", {"`]`"});
    EXPECT_TRUE(closer_hidden.links.empty());
}

TEST(WikiLinks, RangesAndLinesCountFromTheDocumentStart) {
    const DialectScan result = scan("intro\n\nsee ![[a]] and [[b#c]]\n");
    ASSERT_EQ(result.links.size(), 2u);
    EXPECT_EQ(result.links[0].range, (SourceRange{11, 17, 3, 4}));
    EXPECT_EQ(result.links[0].source_line, 3u);
    EXPECT_EQ(result.links[1].raw_source, "[[b#c]]");
    EXPECT_EQ(result.links[1].range.start_byte, 22u);
}

// A block opens only when the very first line is exactly "---"; a blank after the dashes or an
// empty line before them leaves the text visible, and its link is counted. Either "---" or "..."
// closes it, with LF or CRLF line ends.
TEST(FrontMatter, HidesAClosedBlockOnly) {
    EXPECT_TRUE(scan("---\nrel: [[plan]]\n---\n").links.empty());
    EXPECT_TRUE(scan("---\r\nrel: [[plan]]\r\n...\r\n").links.empty());
    EXPECT_EQ(scan("---\nrel: [[plan]]\n").links.size(), 1u);  // never closed
    EXPECT_EQ(scan("--- \nrel: [[plan]]\n---\n").links.size(), 1u);
    EXPECT_EQ(scan("\n---\nrel: [[plan]]\n---\n").links.size(), 1u);
    // The block ends with the closing line's line feed.
    const DialectScan after = scan("---\na: b\n---\n#tag");
    ASSERT_EQ(after.tags.size(), 1u);
    EXPECT_EQ(after.tags[0].range.start_byte, 13u);
}

// Marks pair up from left to right, and a comment without a second mark hides the rest of the
// text, blank lines included.
TEST(Comments, HideUpToTheNextMarkOrTheEnd) {
    EXPECT_TRUE(scan("%% [[plan]] %%").links.empty());
    EXPECT_EQ(scan("%% a %% [[plan]]").links.size(), 1u);
    EXPECT_TRUE(scan("text %% [[plan]]\n\n#tag [[other]]").links.empty());
    EXPECT_TRUE(scan("%%%").links.empty());
    // Four signs are an empty comment, opened and closed at once, so the tag after them is seen.
    EXPECT_EQ(scan("%%%% #tag").tags.size(), 1u);
    // A hidden "%%" neither opens nor closes a comment.
    EXPECT_EQ(scan("`%%` [[plan]]", {"`%%`"}).links.size(), 1u);
    EXPECT_TRUE(scan("%% `%%` [[plan]]", {"`%%`"}).links.empty());
    // Lone "%" signs between comments open nothing; the text after each comment is seen.
    EXPECT_EQ(scan("5% [[a]] %% [[b]] %% 7% [[c]] %%%% [[d]] %").links.size(), 3u);
    // The four signs in the middle close one comment and open the next.
    EXPECT_EQ(scan("%%a%%%%b%% [[c]]").links.size(), 1u);
    EXPECT_TRUE(scan("x %% [[a]] %").links.empty());
}

TEST(WebAddresses, StopAtDelimitersAndLoseTrailingPunctuation) {
    const struct {
        const char* text;
        std::vector<std::string> addresses;
    } cases[] = {
        {"see https://example.com/a?b=1.", {"https://example.com/a?b=1"}},
        {"(http://example.com)", {"http://example.com"}},
        {"go to http://x.org/?!", {"http://x.org/"}},
        {"<https://a.b>", {"https://a.b"}},
        {"\"https://a.b\"", {"https://a.b"}},
        {"x=https://a.b", {"https://a.b"}},
        {"https://a.b\xC2\xA0next", {"https://a.b"}},
        {"https://a.b/?u=http://c.d", {"https://a.b/?u=http://c.d", "http://c.d"}},
        {"xhttps://a.b", {}},
        {"1https://a.b", {}},
        {"-https://a.b", {}},
        {"/https://a.b", {}},
        {"_https://a.b", {}},
        {"\xC3\xA9https://a.b", {}},
        {"HTTPS://a.b", {}},
        {"ftp://a.b", {}},
        {"http:/a.b", {}},
        {"![d](https://img.example/d.png)", {"https://img.example/d.png"}},
    };
    for (const auto& c : cases) {
        const DialectScan result = scan(c.text);
        std::vector<std::string> found;
        for (const MarkdownLink& link : result.links) {
            EXPECT_EQ(link.syntax_kind, LinkSyntaxKind::external_url);
            EXPECT_EQ(link.display_text, link.target);
            EXPECT_EQ(link.raw_source, link.target);
            EXPECT_FALSE(link.alias.has_value());
            found.push_back(link.target);
        }
        EXPECT_EQ(found, c.addresses) << c.text;
    }
}

TEST(WebAddresses, AreSkippedWhenAnyOfTheirBytesIsHidden) {
    EXPECT_TRUE(scan("[x](https://a.b)", {"[x](https://a.b)"}).links.empty());
    EXPECT_TRUE(scan("https://a.b/`c`", {"`c`"}).links.empty());
    EXPECT_TRUE(scan("[[https://a.b]]").links.size() == 1);  // the wiki link only
    EXPECT_EQ(scan("[[https://a.b]]").links[0].syntax_kind, LinkSyntaxKind::wikilink);
}

// A name needs at least one character that is not numeric, so "#1a" is a tag while "#123" and
// "#2024/05" are not. Each part around a "/" must be non-empty, and "#a/" gives nothing instead of
// falling back to "a". A letter, "#", "-" or backslash just before the "#" prevents a tag.
TEST(Tags, FollowTheNameRules) {
    const struct {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"#project", {"project"}},
        {"#a/b", {"a/b"}},
        {"#caf\xC3\xA9", {"caf\xC3\xA9"}},
        {"#tag-1", {"tag-1"}},
        {"#tag_2 and #x.", {"tag_2", "x"}},
        {"(#in)", {"in"}},
        {"#1a", {"1a"}},
        {"a#b", {}},
        {"##x", {}},
        {"#123", {}},
        {"#2024/05", {}},
        {"#/a", {}},
        {"#a/", {}},
        {"#a//b", {}},
        {"\\#x", {}},
        {"#", {}},
        {"# heading", {}},
        {"-#x", {}},
        {"\xC3\xA9#x", {}},
        {"#\xC2\xB2", {}},  // superscript two is numeric
    };
    for (const auto& c : cases) {
        std::vector<std::string> names;
        // The loop binds to a data member of the returned scan, which keeps the whole temporary
        // alive until the loop ends.
        for (const MarkdownTag& tag : scan(c.text).tags) {
            EXPECT_EQ(tag.raw_source, "#" + tag.name);
            names.push_back(tag.name);
        }
        EXPECT_EQ(names, c.names) << c.text;
    }
}

// The "#Goals" of the wiki link and the hidden "#code" use up no ordinal, so the tag on the second
// line is number 2.
TEST(Tags, AreNumberedInTextOrderAndHiddenInsideWikiLinks) {
    const DialectScan result = scan("#one [[plan#Goals]] `#code`\n#two", {"`#code`"});
    ASSERT_EQ(result.tags.size(), 2u);
    EXPECT_EQ(result.tags[0].name, "one");
    EXPECT_EQ(result.tags[0].ordinal, 1u);
    EXPECT_EQ(result.tags[1].name, "two");
    EXPECT_EQ(result.tags[1].ordinal, 2u);
    EXPECT_EQ(result.tags[1].range, (SourceRange{28, 32, 2, 3}));
}

// The list is grouped by kind, not sorted by position: the wiki link at byte 12 comes before the
// address at byte 0.
TEST(DialectScan, ListsWikiLinksBeforeAddresses) {
    const DialectScan result = scan("https://a.b [[x]]");
    ASSERT_EQ(result.links.size(), 2u);
    EXPECT_EQ(result.links[0].syntax_kind, LinkSyntaxKind::wikilink);
    EXPECT_EQ(result.links[1].syntax_kind, LinkSyntaxKind::external_url);
}

// Shapes that would make a scan that restarts at every position quadratic. Each is a few
// megabytes on one line; the scan must get through them in linear time (ctest's timeout catches
// a regression, no timing is asserted).
TEST(DialectScan, StaysLinearOnAdversarialLongLines) {
    // 524,288 repeats make 4,718,592 bytes of addresses and 1,572,864 bytes each of openers and
    // tags.
    const std::size_t repeats = 1 << 19;
    std::string addresses;
    std::string openers;
    std::string tags;
    for (std::size_t i = 0; i < repeats; ++i) {
        addresses += "http://a=";
        openers += "![[";
        tags += "#a-";
    }
    const DialectScan address_scan = scan(addresses);
    EXPECT_EQ(address_scan.links.front().target.size(), addresses.size());
    EXPECT_EQ(address_scan.links.back().target, "http://a=");
    std::size_t copied = 0;
    for (const MarkdownLink& link : address_scan.links) {
        copied += link.target.size();
    }
    // The first address alone uses one text length, leaving one more for the nested ones. If each
    // ran on to the end of the text, the copies would exceed a trillion bytes.
    EXPECT_LE(copied, 2 * addresses.size());  // nested addresses copy at most the text's length
    // The single "]" closes nothing, so a search for "]]" begun anew at each opener would read to
    // the end each time.
    EXPECT_TRUE(scan(openers + "]").links.empty());
    // Only the first "#" opens a tag, since each later one follows a "-".
    EXPECT_EQ(scan(tags).tags.size(), 1u);
    EXPECT_TRUE(scan(std::string(repeats, '%')).links.empty());
}

}  // namespace
}  // namespace tovra::memory::markdown::detail::dialect
