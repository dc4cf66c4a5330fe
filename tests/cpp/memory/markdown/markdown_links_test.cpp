// Markdown links as parse reports them, and what they hide from the dialect scan.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "memory/markdown/detail/links.hpp"
#include "memory/markdown/parse.hpp"

namespace tovra::memory::markdown {
namespace {

// One source text and the single link expected from it. A missing fragment or display text is
// nullopt, whereas a missing target is an empty string.
struct LinkCase {
    const char* source;
    LinkSyntaxKind kind;
    const char* target;
    std::optional<std::string> fragment;
    std::optional<std::string> display;
};

// A destination with a scheme or a leading "//" is external and stays whole, so "//host/page#top"
// keeps its "#top". Other destinations are split at "#", and an empty fragment counts as none. The
// backslash escape is resolved before the split, which is why "a\#b.md" gives target "a" and
// fragment "b.md", while percent sequences stay as written. A single letter is enough for a
// scheme, so "c:/work/file" is external, but an underscore rules one out.
TEST(MarkdownLinks, SplitDestinationsAndTellExternalForms) {
    const LinkCase cases[] = {
        {"[Plan](notes/plan.md#Goals)", LinkSyntaxKind::markdown, "notes/plan.md", "Goals", "Plan"},
        {"[x](#Goals)", LinkSyntaxKind::markdown, "", "Goals", "x"},
        {"[x](plan.md#)", LinkSyntaxKind::markdown, "plan.md", std::nullopt, "x"},
        {"[x]()", LinkSyntaxKind::markdown, "", std::nullopt, "x"},
        {"[](plan.md)", LinkSyntaxKind::markdown, "plan.md", std::nullopt, std::nullopt},
        {"[x](mailto:someone)", LinkSyntaxKind::external_url, "mailto:someone", std::nullopt, "x"},
        {"[x](c:/work/file)", LinkSyntaxKind::external_url, "c:/work/file", std::nullopt, "x"},
        {"[x](//host/page#top)", LinkSyntaxKind::external_url, "//host/page#top", std::nullopt,
         "x"},
        {"[x](a:b)", LinkSyntaxKind::external_url, "a:b", std::nullopt, "x"},
        {"[x](:b)", LinkSyntaxKind::markdown, ":b", std::nullopt, "x"},
        {"[x](a_b:c)", LinkSyntaxKind::markdown, "a_b:c", std::nullopt, "x"},
        {"[x](<a b.md#c d>)", LinkSyntaxKind::markdown, "a b.md", "c d", "x"},
        {"[x](a\\#b.md)", LinkSyntaxKind::markdown, "a", "b.md", "x"},
        {"[x](p%20q.md)", LinkSyntaxKind::markdown, "p%20q.md", std::nullopt, "x"},
        {"[ *a* `b` ![c](d.png) ](t.md)", LinkSyntaxKind::markdown, "t.md", std::nullopt, "a b c"},
        {"[a\nb](t.md)", LinkSyntaxKind::markdown, "t.md", std::nullopt, "a b"},
        {"<https://example.com/x>", LinkSyntaxKind::external_url, "https://example.com/x",
         std::nullopt, "https://example.com/x"},
        // An e-mail autolink names the address alone: no scheme is added to it.
        {"<me@example.com>", LinkSyntaxKind::external_url, "me@example.com", std::nullopt,
         "me@example.com"},
        {"[ref]\n\n[ref]: plan.md#Goals", LinkSyntaxKind::markdown, "plan.md", "Goals", "ref"},
    };
    for (const auto& c : cases) {
        const ParsedMarkdown parsed = parse(c.source);
        // This has to be fatal, because the next line reads the first element. A wrong count
        // therefore ends the test, and the remaining rows do not run.
        ASSERT_EQ(parsed.links.size(), 1u) << c.source;
        const MarkdownLink& link = parsed.links[0];
        EXPECT_EQ(link.syntax_kind, c.kind) << c.source;
        EXPECT_EQ(link.target, c.target) << c.source;
        EXPECT_EQ(link.heading_fragment, c.fragment) << c.source;
        EXPECT_EQ(link.display_text, c.display) << c.source;
        // The visible words of these links belong in display_text, so alias stays unset for every
        // row.
        EXPECT_FALSE(link.alias.has_value()) << c.source;
    }
}

TEST(MarkdownLinks, RawSourceIsTheWholeLinkSyntax) {
    // "See " takes four bytes, hence the start at 4. The range covers brackets and parentheses, or
    // the angle brackets of an autolink, but not the full stop after it.
    const ParsedMarkdown parsed = parse("See [the plan](plan.md) and <a@b.org>.\n");
    ASSERT_EQ(parsed.links.size(), 2u);
    EXPECT_EQ(parsed.links[0].raw_source, "[the plan](plan.md)");
    EXPECT_EQ(parsed.links[0].range.start_byte, 4u);
    EXPECT_EQ(parsed.links[1].raw_source, "<a@b.org>");
    EXPECT_EQ(parsed.links[1].syntax_kind, LinkSyntaxKind::external_url);
}

TEST(MarkdownLinks, ImagesAreNoLinksButTheirAddressesAreBare) {
    EXPECT_TRUE(parse("![alt](img.png)").links.empty());
    // The address inside the image is reported as a link of its own, and its source is just the
    // address, without the surrounding image syntax. The image above yields nothing because
    // "img.png" is not such an address.
    const ParsedMarkdown parsed = parse("![d](https://img.example/d.png)");
    ASSERT_EQ(parsed.links.size(), 1u);
    EXPECT_EQ(parsed.links[0].target, "https://img.example/d.png");
    EXPECT_EQ(parsed.links[0].raw_source, "https://img.example/d.png");
}

// The outer link claims its whole range, so neither [[plan]] nor #tag inside its text is reported.
// Code spans and fenced blocks shield their content in the same way, which leaves one link and no
// tags.
TEST(MarkdownLinks, HideWhatTheyContainFromTheDialect) {
    const ParsedMarkdown parsed = parse(
        "[see [[plan]] #tag](https://x.org) `[[code]]`\n\n"
        "```\n[[fenced]] #fenced\n```\n");
    ASSERT_EQ(parsed.links.size(), 1u);
    EXPECT_EQ(parsed.links[0].syntax_kind, LinkSyntaxKind::external_url);
    EXPECT_TRUE(parsed.tags.empty());
}

TEST(MarkdownLinks, ReferenceLinksCopyABoundedAmountOfDestinations) {
    // 2000 uses of a 100 000-byte destination would copy 200 MB from a 108 kB text.
    std::string text = "[a]: " + std::string(100000, 'x') + "\n\n";
    for (int i = 0; i < 2000; ++i) {
        text += "[a] ";
    }
    text += "[b](b.md)\n";
    const ParsedMarkdown parsed = parse(text);
    std::size_t copied = 0;
    for (const MarkdownLink& link : parsed.links) {
        copied += link.target.size();
    }
    // The text is 108017 bytes long. One copy of the long destination plus the 4 bytes of "b.md"
    // makes 100004, which fits, while a second copy would already exceed the bound.
    EXPECT_LE(copied, text.size() + 4);
    // Only the first use and the inline link are required. How many of the other uses are reported
    // is left open.
    ASSERT_GE(parsed.links.size(), 2u);
    EXPECT_EQ(parsed.links[0].target.size(), 100000u);  // the first use is kept
    EXPECT_EQ(parsed.links.back().target, "b.md");      // inline links are not limited
    // Ordinary documents are far from the limit.
    const ParsedMarkdown few = parse("[a] [a] [a]\n\n[a]: " + std::string(30000, 'y'));
    // The three destinations add up to 90000 bytes, about three times the size of this text, and
    // still every use yields a link. The limit must therefore leave small documents more room than
    // their own length.
    EXPECT_EQ(few.links.size(), 3u);
}

// Letters, "+", "." and "-" may stand before the colon, and nothing has to follow it. A space or a
// non-ASCII letter before the colon means there is no scheme, and a single slash is not a network
// path.
TEST(HasExternalForm, NeedsASchemeOrANetworkPath) {
    EXPECT_TRUE(detail::has_external_form("//"));
    EXPECT_FALSE(detail::has_external_form("/"));
    EXPECT_TRUE(detail::has_external_form("git+ssh://x"));
    EXPECT_TRUE(detail::has_external_form("a.b-c:"));
    EXPECT_FALSE(detail::has_external_form("caf\xC3\xA9:x"));
    EXPECT_FALSE(detail::has_external_form("a b:c"));
    EXPECT_FALSE(detail::has_external_form(""));
}

}  // namespace
}  // namespace tovra::memory::markdown
