#include "memory/markdown/detail/dialect/wiki_links.hpp"

#include <optional>

#include "memory/records/reserve_records.hpp"
#include "platform/text/unicode.hpp"

namespace tovra::memory::markdown::detail::dialect {

namespace unicode = platform::text;

namespace {

constexpr std::size_t kNoWikiPosition = std::string_view::npos;

// Finds where the construct whose inner text starts at a position closes. A line break or a
// hidden byte stops the search first. Searches start at ascending positions, and an answer holds
// for every start up to the position where its search stopped, so each byte is read about once
// even on a long line full of openers.
class ClosingPairFinder {
  public:
    ClosingPairFinder(std::string_view text, const Mask& mask) : text_(text), mask_(mask) {}

    // Offset of the closing "]]", or nothing.
    std::optional<std::size_t> find(std::size_t start) {
        if (stop_ == kNoWikiPosition || start < from_ || start > stop_) {
            search(start);
        }
        return closes_ ? std::optional<std::size_t>(stop_) : std::nullopt;
    }

  private:
    void search(std::size_t start) {
        from_ = start;
        for (stop_ = start; stop_ < text_.size(); ++stop_) {
            const char c = text_[stop_];
            if (c == '\n' || c == '\r' || mask_.hidden(stop_)) {
                closes_ = false;
                return;
            }
            if (c == ']' && stop_ + 1 < text_.size() && text_[stop_ + 1] == ']' &&
                !mask_.hidden(stop_ + 1)) {
                closes_ = true;
                return;
            }
        }
        closes_ = false;
    }

    std::string_view text_;
    const Mask& mask_;
    std::size_t from_ = 0;
    std::size_t stop_ = kNoWikiPosition;
    bool closes_ = false;
};

struct Opener {
    std::size_t length = 0;  // 0: none
    LinkSyntaxKind kind = LinkSyntaxKind::wikilink;
};

Opener opener_at(std::string_view text, const Mask& mask, std::size_t at) {
    if (mask.hidden(at)) {
        return {};
    }
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("![[")) {
        return {3, LinkSyntaxKind::embed};
    }
    if (rest.starts_with("[[")) {
        return {2, LinkSyntaxKind::wikilink};
    }
    return {};
}

std::optional<std::string> non_empty(std::optional<std::string_view> text) {
    return text && !text->empty() ? std::optional<std::string>(*text) : std::nullopt;
}

// A construct found: where it lies, and what the text between its brackets names.
struct Found {
    std::size_t start = 0;
    std::size_t end = 0;  // past the closing "]]"
    LinkSyntaxKind kind = LinkSyntaxKind::wikilink;
    std::string_view target;
    std::optional<std::string_view> alias;
    std::optional<std::string_view> heading_fragment;
};

// Reads target, heading fragment and alias from the text between the brackets; false when the
// construct names neither a target nor a heading.
bool read_inner_text(std::string_view inner, Found& found) {
    inner = unicode::trim(inner);
    std::string_view target_part = inner;
    if (const std::size_t bar = inner.find('|'); bar != std::string_view::npos) {
        target_part = inner.substr(0, bar);
        found.alias = unicode::trim(inner.substr(bar + 1));
    }
    if (const std::size_t hash = target_part.find('#'); hash != std::string_view::npos) {
        const std::string_view fragment = unicode::trim(target_part.substr(hash + 1));
        if (!fragment.empty()) {
            found.heading_fragment = fragment;
        }
        target_part = target_part.substr(0, hash);
    }
    found.target = unicode::trim(target_part);
    return !found.target.empty() || found.heading_fragment.has_value();
}

// Every construct of the text, each hidden once found.
std::vector<Found> find_constructs(std::string_view text, Mask& mask) {
    std::vector<Found> constructs;
    ClosingPairFinder closing(text, mask);
    for (std::size_t at = 0; at < text.size();) {
        // Every opener starts with "[" or with the "!" just before one: the bytes before the next
        // "[" (but such a "!") open nothing.
        const std::size_t bracket = text.find('[', at);
        if (bracket == std::string_view::npos) {
            break;
        }
        at = bracket > at && text[bracket - 1] == '!' ? bracket - 1 : bracket;
        const Opener opener = opener_at(text, mask, at);
        const std::size_t inner_start = at + opener.length;
        if (opener.length == 0 || inner_start + 2 > text.size()) {
            ++at;
            continue;
        }
        const std::optional<std::size_t> close = closing.find(inner_start);
        if (!close) {
            ++at;
            continue;
        }
        Found found;
        found.start = at;
        found.end = *close + 2;
        found.kind = opener.kind;
        if (read_inner_text(text.substr(inner_start, *close - inner_start), found)) {
            constructs.push_back(found);
            mask.hide(found.start, found.end);
        }
        at = *close + 2;
    }
    return constructs;
}

}  // namespace

std::vector<MarkdownLink> extract_wiki_links(std::string_view text, const LineIndex& index,
                                             Mask& mask) {
    // The constructs are found first, as views, and their links made in a list of their size:
    // on a note of links, a list that grew link by link took twice their room in all.
    const std::vector<Found> constructs = find_constructs(text, mask);
    std::vector<MarkdownLink> links;
    records::reserve_records(links, constructs.size());
    links.resize(constructs.size());
    for (std::size_t i = 0; i < constructs.size(); ++i) {
        const Found& found = constructs[i];
        MarkdownLink& link = links[i];
        link.target = std::string(found.target);
        link.alias = non_empty(found.alias);
        link.heading_fragment = non_empty(found.heading_fragment);
        link.syntax_kind = found.kind;
        link.display_text = link.alias;
        link.raw_source = std::string(text.substr(found.start, found.end - found.start));
        link.range = index.source_range(found.start, found.end);
        link.source_line = link.range.start_line;
    }
    return links;
}

}  // namespace tovra::memory::markdown::detail::dialect
