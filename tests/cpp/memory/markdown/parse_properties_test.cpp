// Invariants of parse over generated documents and arbitrary bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "document_generator.hpp"
#include "memory/markdown/detail/line_index.hpp"
#include "memory/markdown/detail/source_text.hpp"
#include "memory/markdown/heading_path.hpp"
#include "memory/markdown/parse.hpp"
#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::memory::markdown {
namespace {

constexpr int kDocuments = 1500;

// Checks one range against the definition of a source range of `text`.
void expect_valid_range(std::string_view text, const detail::LineIndex& index,
                        const SourceRange& range, const char* what) {
    // Order and bounds come first, so the index is not asked about offsets outside the text. A
    // failure here leaves only this helper, and the caller goes on.
    ASSERT_LE(range.start_byte, range.end_byte) << what;
    ASSERT_LE(range.end_byte, text.size()) << what;
    // The byte offsets agree by construction, so this comparison is really about the remaining
    // fields, such as the line numbers.
    EXPECT_EQ(range, index.source_range(range.start_byte, range.end_byte)) << what;
}

// The exact source of a range, or empty when the range is not on character boundaries.
std::string source_of(std::string_view text, const SourceRange& range) {
    return detail::source_text(text, range);
}

// Ordinals must be 1, 2, 3 and so on without gaps. The checks below depend on this when they use
// ordinal - 1 as an index into the same list.
template <class Record>
void expect_dense_ordinals(const std::vector<Record>& records, const char* what) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(records[i].ordinal, i + 1) << what;
    }
}

// Verifies each heading and section on its own, then checks that together they account for every
// byte from the first heading to the end of the text.
void check_headings_and_sections(std::string_view text, const detail::LineIndex& index,
                                 const ParsedMarkdown& parsed) {
    expect_dense_ordinals(parsed.headings, "heading");
    expect_dense_ordinals(parsed.sections, "section");
    std::optional<std::size_t> title;
    for (std::size_t i = 0; i < parsed.headings.size(); ++i) {
        const MarkdownHeading& heading = parsed.headings[i];
        expect_valid_range(text, index, heading.range, "heading");
        EXPECT_EQ(heading.raw_markdown, source_of(text, heading.range));
        // The path ends with the heading itself. Levels fall strictly from a heading to its
        // parent, so a level-three heading can have at most three entries.
        const std::vector<std::string_view> path = heading_path(parsed.headings, heading);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.back(), heading.text);
        EXPECT_LE(path.size(), heading.level);
        // A parent ordinal of 0 stands for a heading without a parent.
        if (heading.parent_ordinal != 0) {
            EXPECT_LT(parsed.headings.at(heading.parent_ordinal - 1).level, heading.level);
        }
        EXPECT_EQ(heading.text, platform::text::trim(heading.text));
        if (i > 0) {
            EXPECT_LT(parsed.headings[i - 1].range.start_byte, heading.range.start_byte);
        }
        // Remembers the index of the first level-one heading only; later ones are treated like any
        // other heading.
        if (!title && heading.level == 1) {
            title = i;
        }
    }
    // The sections and the title heading's stretch tile the text from the first heading on.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pieces;
    for (const MarkdownSection& section : parsed.sections) {
        expect_valid_range(text, index, section.range, "section");
        EXPECT_EQ(section.raw_markdown, source_of(text, section.range));
        const MarkdownHeading& heading = parsed.headings.at(section.heading_ordinal - 1);
        EXPECT_EQ(section.range.start_byte, heading.range.start_byte);
        pieces.emplace_back(section.range.start_byte, section.range.end_byte);
    }
    // The title heading is the one heading without a section, so the counts differ by exactly one
    // when a title exists and agree otherwise.
    EXPECT_EQ(parsed.sections.size() + (title ? 1 : 0), parsed.headings.size());
    if (title) {
        // The title's stretch is rebuilt here from the heading positions, since no section records
        // it. Without it the tiling below would show a gap.
        const std::uint64_t start = parsed.headings[*title].range.start_byte;
        const std::uint64_t end = *title + 1 < parsed.headings.size()
                                      ? parsed.headings[*title + 1].range.start_byte
                                      : text.size();
        pieces.emplace_back(start, end);
        // A title heading with empty text still takes part in the tiling, but the document then
        // reports no title.
        EXPECT_EQ(parsed.title, parsed.headings[*title].text.empty()
                                    ? std::nullopt
                                    : std::optional(parsed.headings[*title].text));
    } else {
        EXPECT_FALSE(parsed.title.has_value());
    }
    // The title's stretch was appended last, so the pieces must be put in text order before they
    // can be walked.
    std::sort(pieces.begin(), pieces.end());
    // Without headings there are no pieces, and starting at the text size makes the final check
    // hold at once. Otherwise each piece must begin where the one before ended: pieces 0-20, 20-60
    // and 60-100 move covered from 0 to 100, and a gap or an overlap breaks the chain.
    std::uint64_t covered =
        parsed.headings.empty() ? text.size() : parsed.headings[0].range.start_byte;
    for (const auto& [start, end] : pieces) {
        EXPECT_EQ(start, covered);
        covered = end;
    }
    EXPECT_EQ(covered, text.size());
}

void check_list_items(std::string_view text, const detail::LineIndex& index,
                      const ParsedMarkdown& parsed) {
    expect_dense_ordinals(parsed.list_items, "list item");
    for (const MarkdownListItem& item : parsed.list_items) {
        expect_valid_range(text, index, item.range, "list item");
        EXPECT_EQ(item.source_line, item.range.start_line);
        // The range may take in trailing whitespace, such as the line break after the item, but
        // the stored source leaves it out.
        EXPECT_EQ(item.raw_markdown,
                  std::string(platform::text::trim_end(source_of(text, item.range))));
        EXPECT_EQ(item.ordered_number.has_value(), item.kind == ListKind::ordered);
        if (item.parent_ordinal) {
            // A parent always comes before its children. The check is fatal because the next line
            // uses the ordinal as an index without a bounds check.
            ASSERT_LT(*item.parent_ordinal, item.ordinal);
            const MarkdownListItem& parent = parsed.list_items[*item.parent_ordinal - 1];
            EXPECT_EQ(item.nesting_depth, parent.nesting_depth + 1);
            EXPECT_LE(parent.range.start_byte, item.range.start_byte);
            EXPECT_GE(parent.range.end_byte, item.range.end_byte);
        } else {
            EXPECT_EQ(item.nesting_depth, 0u);
        }
        // Ordinal 0 means the preamble and has no entry in the section list, so it is skipped
        // along with items that belong nowhere. For the others only the start has to lie inside
        // the section; the end is not examined.
        if (item.section_ordinal && *item.section_ordinal > 0) {
            const MarkdownSection& section = parsed.sections.at(*item.section_ordinal - 1);
            EXPECT_LE(section.range.start_byte, item.range.start_byte);
            EXPECT_LT(item.range.start_byte, section.range.end_byte);
        }
    }
}

void check_links_and_tags(std::string_view text, const detail::LineIndex& index,
                          const ParsedMarkdown& parsed) {
    expect_dense_ordinals(parsed.links, "link");
    expect_dense_ordinals(parsed.tags, "tag");
    for (std::size_t i = 0; i < parsed.links.size(); ++i) {
        const MarkdownLink& link = parsed.links[i];
        expect_valid_range(text, index, link.range, "link");
        EXPECT_EQ(link.source_line, link.range.start_line);
        const std::string_view exact =
            text.substr(link.range.start_byte, link.range.end_byte - link.range.start_byte);
        // The stored source may be left empty, but it may never differ from the bytes of the
        // range. For valid UTF-8 the next check is stricter and demands exactly what source_of
        // returns.
        EXPECT_TRUE(link.raw_source.empty() || link.raw_source == exact);
        if (platform::text::is_valid_utf8(text)) {
            EXPECT_EQ(link.raw_source, source_of(text, link.range));
        }
        if (i > 0) {
            const MarkdownLink& before = parsed.links[i - 1];
            // The key holds references into the link rather than copies, which works because both
            // links live in the parsed result throughout.
            const auto key = [](const MarkdownLink& l) {
                return std::tie(l.range.start_byte, l.range.end_byte);
            };
            EXPECT_LE(key(before), key(link));
            // Neighbours may share a range only if their kinds differ. Equal links separated by
            // one of another kind are allowed, which matches the rule of comparing each link only
            // with the one before.
            EXPECT_FALSE(key(before) == key(link) && before.syntax_kind == link.syntax_kind);
        }
        if (link.list_item_ordinal) {
            const MarkdownListItem& item = parsed.list_items.at(*link.list_item_ordinal - 1);
            EXPECT_LE(item.range.start_byte, link.range.start_byte);
            EXPECT_GE(item.range.end_byte, link.range.end_byte);
            // A link takes its relationship from the item it is attached to, and an unattached
            // link has none.
            EXPECT_EQ(link.relationship_kind, item.relationship_kind);
        } else {
            EXPECT_EQ(link.relationship_kind, RelationshipKind::none);
        }
    }
    for (const MarkdownTag& tag : parsed.tags) {
        expect_valid_range(text, index, tag.range, "tag");
        // The name excludes the "#", and the source is the two joined. The next check ties that
        // source to the actual bytes of the text.
        EXPECT_EQ(tag.raw_source, "#" + tag.name);
        EXPECT_EQ(text.substr(tag.range.start_byte, tag.range.end_byte - tag.range.start_byte),
                  tag.raw_source);
    }
    expect_dense_ordinals(parsed.code_blocks, "code block");
    for (const MarkdownCodeBlock& block : parsed.code_blocks) {
        expect_valid_range(text, index, block.range, "code block");
        EXPECT_EQ(block.raw_markdown, source_of(text, block.range));
        // Language and info string are either both present or both absent.
        EXPECT_EQ(block.language.has_value(), block.info_string.has_value());
    }
}

// Parses the text once and runs all the checks on that result. The line index is built here
// separately from the same text, so the parser's ranges are compared with a fresh computation.
void check_document(std::string_view text) {
    const ParsedMarkdown parsed = parse(text);
    const detail::LineIndex index(text);
    EXPECT_EQ(parsed.raw_markdown, text);
    check_headings_and_sections(text, index, parsed);
    check_list_items(text, index, parsed);
    check_links_and_tags(text, index, parsed);
}

TEST(ParseProperties, HoldOnGeneratedDocuments) {
    testing::Random random(2024);
    for (int i = 0; i < kDocuments; ++i) {
        const std::string text = testing::generate_document(random);
        // Adds the document to every failure message, including those raised inside the helpers,
        // which do not print it themselves.
        SCOPED_TRACE(text);
        check_document(text);
        // A fatal failure in a helper ends only that helper, so the test has to ask for it here.
        // Stopping at the first bad document keeps the output down to one case.
        if (HasFatalFailure() || HasNonfatalFailure()) {
            return;
        }
    }
}

TEST(ParseProperties, HoldOnArbitraryBytes) {
    // Not UTF-8 in general: nothing may break, and ranges stay inside the text.
    testing::Random random(77);
    static constexpr char kBytes[] = "#[]!()`*-_|%:\n\r \t>1.xh/\\<\xC3\xA9\x80\xFF\0";
    // The length is passed explicitly because the array contains zero bytes, and a view made from
    // the pointer alone would end at the first one. Bytes are drawn one at a time, so \xC3 often
    // appears without the \xA9 that would complete the character.
    const std::string_view kAlphabet(kBytes, sizeof kBytes);  // the final NUL included
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        for (std::uint64_t n = random.below(120); n > 0; --n) {
            text += kAlphabet[random.below(kAlphabet.size())];
        }
        // Unprintable bytes are shown escaped, so the failing input can be read and copied from
        // the message.
        SCOPED_TRACE(::testing::PrintToString(text));
        check_document(text);
        // Only fatal failures stop this loop; after any other failure it goes on to the next text.
        if (HasFatalFailure()) {
            return;
        }
    }
}

TEST(ParseProperties, ParallelParsesEqualSequentialOnes) {
    testing::Random random(99);
    std::vector<std::string> texts;
    for (int i = 0; i < 400; ++i) {
        texts.push_back(testing::generate_document(random));
    }
    // Results are matched to texts by position, so they must come back in input order. Comparing
    // whole parsed documents with a later sequential run would expose any state that parses
    // running side by side share.
    const std::vector<ParsedMarkdown> parallel =
        platform::workers::parallel_map(texts, [](const std::string& text) { return parse(text); });
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(parallel[i], parse(texts[i])) << texts[i];
    }
}

TEST(ParseProperties, SectionPlainTextStartsWithItsHeading) {
    testing::Random random(5);
    for (int i = 0; i < 300; ++i) {
        const std::string text = testing::generate_document(random);
        const ParsedMarkdown parsed = parse(text);
        for (const MarkdownSection& section : parsed.sections) {
            const MarkdownHeading& heading = parsed.headings[section.heading_ordinal - 1];
            // Only headings whose source has no opening bracket are compared. A heading with empty
            // text passes trivially, since every string starts with the empty one.
            if (heading.raw_markdown.find('[') == std::string::npos) {
                EXPECT_TRUE(section.plain_text.starts_with(heading.text)) << text;
            }
        }
    }
}

}  // namespace
}  // namespace tovra::memory::markdown
