#include "memory/markdown/parse.hpp"

#include <iterator>
#include <utility>

#include "memory/markdown/detail/blocks.hpp"
#include "memory/markdown/detail/dialect/markdown_mask.hpp"
#include "memory/markdown/detail/dialect/scan.hpp"
#include "memory/markdown/detail/event_walk.hpp"
#include "memory/markdown/detail/headings.hpp"
#include "memory/markdown/detail/line_index.hpp"
#include "memory/markdown/detail/link_normalisation.hpp"
#include "memory/markdown/detail/links.hpp"
#include "memory/markdown/detail/lists.hpp"
#include "memory/markdown/detail/outline.hpp"
#include "memory/markdown/detail/plain_text.hpp"
#include "memory/markdown/detail/source_text.hpp"
#include "platform/commonmark/keep_workspaces.hpp"

namespace tovra::memory::markdown {

namespace {

// The plain text of the fragment of `text` between the offsets, whose source is `fragment`: what
// the walk of the whole text gathered there when that is what the fragment parsed on its own
// gives, else the fragment parsed on its own.
std::string fragment_plain_text(const detail::PlainTextPass& whole, std::string_view text,
                                bool defines, std::uint64_t start, std::uint64_t end,
                                std::string_view fragment) {
    if (fragment.size() == end - start) {
        if (auto gathered = whole.take_between(start, end, text.size(), defines)) {
            return std::move(*gathered);
        }
    }
    return detail::plain_text(fragment);
}

// Sets the title, the preamble and the sections, each section with the plain text of its own
// source (a fragment parsed on its own, so references defined elsewhere stay text).
void add_outline(ParsedMarkdown& parsed, std::string_view text, const detail::LineIndex& index,
                 const detail::PlainTextPass& whole) {
    detail::Outline outline = detail::build_outline(parsed.headings, text, index);
    parsed.title = detail::title_of(parsed.headings, outline);
    const SourceRange preamble = index.source_range(outline.preamble.start, outline.preamble.end);
    parsed.preamble_markdown = detail::source_text(text, preamble);
    const bool defines = detail::may_define_references(text);
    parsed.preamble_plain_text = fragment_plain_text(whole, text, defines, preamble.start_byte,
                                                     preamble.end_byte, parsed.preamble_markdown);
    for (MarkdownSection& section : outline.sections) {
        section.plain_text = fragment_plain_text(whole, text, defines, section.range.start_byte,
                                                 section.range.end_byte, section.raw_markdown);
    }
    detail::assign_item_sections(parsed.list_items, outline.sections, outline.preamble);
    parsed.sections = std::move(outline.sections);
}

void add_links_and_tags(ParsedMarkdown& parsed, detail::MarkdownLinkPass& markdown_links,
                        detail::dialect::Mask mask, std::string_view text,
                        const detail::LineIndex& index) {
    detail::dialect::DialectScan dialect =
        detail::dialect::scan_dialect(text, index, std::move(mask));
    // The markdown links are made into a list with room for the dialect's; a note of wiki links
    // alone keeps the list the scan made rather than a copy.
    if (markdown_links.size() == 0) {
        parsed.links = std::move(dialect.links);
    } else {
        parsed.links = markdown_links.take(dialect.links.size());
        parsed.links.insert(parsed.links.end(), std::make_move_iterator(dialect.links.begin()),
                            std::make_move_iterator(dialect.links.end()));
    }
    detail::normalise_links(parsed.links, parsed.list_items);
    parsed.tags = std::move(dialect.tags);
}

// Everything but the raw text, which the callers set.
ParsedMarkdown parse_without_text(std::string_view text) {
    // The walk of the whole text and those of the fragments parsed on their own share the
    // parser's workspace, however large the text.
    const platform::commonmark::KeepWorkspaces keep_workspaces;
    const detail::LineIndex index(text);
    // One parser pass feeds every extraction over the whole text; their outputs are the same as
    // with a pass each.
    detail::HeadingPass headings(text, index);
    detail::ListPass lists(text, index);
    detail::CodeBlockPass code_blocks(text, index);
    detail::MarkdownLinkPass markdown_links(text, index);
    detail::dialect::MarkdownMaskPass mask(text.size());
    detail::PlainTextPass plain_text(true);
    detail::walk_events(text, headings, lists, code_blocks, markdown_links, mask, plain_text);

    ParsedMarkdown parsed;
    parsed.headings = headings.take();
    parsed.list_items = lists.take();
    add_outline(parsed, text, index, plain_text);
    parsed.code_blocks = code_blocks.take();
    add_links_and_tags(parsed, markdown_links, mask.take(), text, index);
    parsed.plain_text = plain_text.take();
    return parsed;
}

}  // namespace

ParsedMarkdown parse(std::string_view text) {
    ParsedMarkdown parsed = parse_without_text(text);
    parsed.raw_markdown = std::string(text);
    return parsed;
}

ParsedMarkdown parse_owned(std::string text) {
    ParsedMarkdown parsed = parse_without_text(text);
    parsed.raw_markdown = std::move(text);
    return parsed;
}

}  // namespace tovra::memory::markdown
