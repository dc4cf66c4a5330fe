// The plain text of sections and preambles, taken from the walk of the whole document where a
// fragment parsed on its own would give the same, against each fragment parsed on its own.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "document_generator.hpp"
#include "memory/markdown/detail/event_walk.hpp"
#include "memory/markdown/detail/plain_text.hpp"
#include "memory/markdown/parse.hpp"

namespace tovra::memory::markdown {
namespace {

constexpr int kDocuments = 3000;

// Every section's and the preamble's plain text is what its source parsed on its own gives.
void expect_fragments_parsed_alone(const std::string& text) {
    const ParsedMarkdown parsed = parse(text);
    EXPECT_EQ(parsed.preamble_plain_text, detail::plain_text(parsed.preamble_markdown))
        << "preamble of:\n"
        << text;
    for (const MarkdownSection& section : parsed.sections) {
        EXPECT_EQ(section.plain_text, detail::plain_text(section.raw_markdown))
            << "section " << section.ordinal << " of:\n"
            << text;
    }
}

// Documents whose fragments a walk of the whole could get wrong: headings inside quotes, lists
// and definitions; headings that end code, tables, lists and HTML; indented and setext headings;
// references, footnotes and their definitions; CRLF and tab line starts.
TEST(FragmentPlainText, SectionsAreTheirSourceParsedAlone) {
    const std::vector<std::string> documents = {
        "# T\n\nintro\n\n## A\n\ntext *em*\n\n## B\n\n- x\n- [ ] y\n",
        "# T\n> ## quoted\n> more\n## after\ntext\n",
        "# T\n- item\n  ## in item\n  text\n## B\ntail\n",
        "# T\n\n    code\n## B\n```\n# not a heading\n```\n## C\n",
        "# T\n| a | b |\n|---|---|\n| 1 | 2 |\n## B\n<div>\n# inside html\n</div>\n\n## C\n",
        "   # T\n  ## A\ntext\n   ### B\n",
        "Title\n=====\n\npara\nSub\n---\ntext\n\n## C\n",
        "# T\n\n[ref] and [^n]\n\n## A\n\n[ref]: /x\n\n## B\n\n[^n]: note\n",
        "# T\n\nsee [ref]\n\n## A\n\n[ref]: /x \"t\"\n",
        "# T\r\n\r\ntext\r\n## A\r\n\tindented\r\n## B\r\n",
        "intro before any title\n\n## A\n\n# T\n\nafter title\n\n## B\n",
        "# T\n# Second title\ntext\n## A\n",
        "# T\nTerm\n: definition\n## A\n: not a definition\n",
        "# T\n> [!NOTE]\n> alert\n## A\n***\n## B\n",
        "## only sections\ntext\n## second\n",
        "# T\n",
        "",
        "no headings at all\n\n- a\n",
        "# T\n\n1. one\n2. two\n\n   ## nested heading\n\n## A {#id .c}\n\ntext\n",
    };
    for (const std::string& text : documents) {
        expect_fragments_parsed_alone(text);
    }
}

TEST(FragmentPlainText, GeneratedDocumentsAreTheirSourcesParsedAlone) {
    testing::Random random(20261217);
    for (int i = 0; i < kDocuments; ++i) {
        std::string text = testing::generate_document(random);
        expect_fragments_parsed_alone(text);
        if (HasFailure()) {
            return;
        }
    }
}

// The walk gives the text between top-level headings; between nested ones, or in a document that
// may define references, it gives nothing and the fragment is parsed on its own.
TEST(FragmentPlainText, TheWalkGivesOnlyWhatAFragmentAloneWouldGive) {
    const auto between = [](std::string_view text, std::uint64_t start, std::uint64_t end) {
        detail::PlainTextPass pass(true);
        detail::walk_events(text, pass);
        return pass.take_between(start, end, text.size(), detail::may_define_references(text));
    };
    const std::string plain = "# T\n\nintro\n\n## A\n\ntext\n";
    EXPECT_EQ(between(plain, 0, plain.size()), "T\nintro\nA\ntext");
    EXPECT_EQ(between(plain, 4, 12), "intro");  // the title's end to the next heading
    EXPECT_EQ(between(plain, 12, plain.size()), "A\ntext");
    EXPECT_EQ(between(plain, 5, 12), std::nullopt);  // not where a heading starts or ends
    EXPECT_EQ(between(plain, 12, 4), std::nullopt);
    const std::string nested = "# T\n> ## Q\n## A\n";
    EXPECT_EQ(between(nested, 6, 11), std::nullopt);  // the quoted heading
    EXPECT_EQ(between(nested, 4, 11), "Q");           // the title's end to the top-level one
    const std::string defined = "# T\n\n[r]\n\n## A\n\n[r]: /x\n";
    EXPECT_EQ(between(defined, 4, 10), std::nullopt);
    detail::PlainTextPass unmarked;
    detail::walk_events(plain, unmarked);
    EXPECT_EQ(unmarked.take_between(0, plain.size(), plain.size(), false), std::nullopt);
}

}  // namespace
}  // namespace tovra::memory::markdown
