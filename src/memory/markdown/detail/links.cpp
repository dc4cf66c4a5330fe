/*
 * Builds link records from parser events in two stages. While a link is open, its destination and
 * then its display text are appended to one shared string, and finish stores where they lie.
 * Offsets are kept rather than views, because the string may move as it grows. Once the walk is
 * over, take has make cut the final strings out and split off heading fragments.
 */
#include "memory/markdown/detail/links.hpp"

#include "memory/markdown/detail/event_walk.hpp"
#include "memory/markdown/detail/inline_text.hpp"
#include "memory/markdown/detail/source_text.hpp"
#include "memory/records/reserve_records.hpp"
#include "platform/text/unicode.hpp"

namespace tovra::memory::markdown::detail {

namespace commonmark = platform::commonmark;

namespace {

bool is_scheme_character(char c) {
    // Setting bit 0x20 folds upper-case ASCII letters to lower case: 'A' (0x41) becomes 'a'
    // (0x61).
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '+' ||
           c == '-' || c == '.';
}

}  // namespace

bool has_external_form(std::string_view destination) {
    if (destination.starts_with("//")) {
        return true;
    }
    const std::size_t colon = destination.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    // A colon after some other character is not a scheme, so "notes/a:b" stays internal because of
    // its slash.
    for (std::size_t i = 0; i < colon; ++i) {
        if (!is_scheme_character(destination[i])) {
            return false;
        }
    }
    return true;
}

MarkdownLinkPass::MarkdownLinkPass(std::string_view text, const LineIndex& index)
    : text_(text), index_(index) {}

void MarkdownLinkPass::on(const commonmark::Event& event) {
    if (is_start(event, commonmark::Container::link)) {
        start(event);
    } else if (is_end(event, commonmark::Container::link)) {
        if (active_) {
            finish();
        }
    } else if (active_) {
        append_inline_text(texts_, event, " ");
    }
}

void MarkdownLinkPass::start(const commonmark::Event& event) {
    // A link that starts before the previous one ended replaces it: the unfinished text is cut off
    // and no record is made for it.
    if (active_) {
        texts_.resize(active_->destination_start);
    }
    PendingLink link;
    link.destination_start = texts_.size();
    link.destination_size = static_cast<std::uint32_t>(event.destination.size());
    link.range = event.range;
    link.link_type = event.link_type;
    texts_.append(event.destination);
    active_ = link;
}

void MarkdownLinkPass::finish() {
    const std::size_t display_start = active_->destination_start + active_->destination_size;
    // The active link is the last one in the shared string, so its display text runs to the
    // string's end.
    const std::string_view display = std::string_view(texts_).substr(display_start);
    const std::string_view trimmed = platform::text::trim(display);
    // The trimmed view points into the display text, so the pointer difference is the number of
    // leading bytes dropped: " a " gives offset 1 and size 1.
    active_->display_offset =
        static_cast<std::uint32_t>(trimmed.empty() ? 0 : trimmed.data() - display.data());
    active_->display_size = static_cast<std::uint32_t>(trimmed.size());
    records::room_for_one_more(pending_);
    pending_.push_back(*active_);
    active_.reset();
}

MarkdownLink MarkdownLinkPass::make(const PendingLink& pending, std::uint64_t ordinal) const {
    MarkdownLink link;
    const std::string_view texts = texts_;
    const std::string_view destination =
        texts.substr(pending.destination_start, pending.destination_size);
    const bool external = has_external_form(destination);
    // An external destination keeps its "#" part in the target. Otherwise "a.md#top" splits into
    // target "a.md" and fragment "top", "a.md#" has no fragment, and "#top" has an empty target.
    const std::size_t hash = external ? std::string_view::npos : destination.find('#');
    link.target = std::string(destination.substr(0, hash));
    if (hash != std::string_view::npos && hash + 1 < destination.size()) {
        link.heading_fragment = std::string(destination.substr(hash + 1));
    }
    // Autolinks count as external URLs whatever form their destination has.
    const bool autolink = pending.link_type == commonmark::LinkType::autolink ||
                          pending.link_type == commonmark::LinkType::email;
    link.syntax_kind =
        external || autolink ? LinkSyntaxKind::external_url : LinkSyntaxKind::markdown;
    if (pending.display_size != 0) {
        link.display_text = std::string(texts.substr(
            pending.destination_start + pending.destination_size + pending.display_offset,
            pending.display_size));
    }
    link.range = index_.source_range(pending.range.start, pending.range.end);
    link.raw_source = source_text(text_, link.range);
    link.ordinal = ordinal;
    link.source_line = link.range.start_line;
    return link;
}

std::vector<MarkdownLink> MarkdownLinkPass::take(std::size_t more) {
    std::vector<MarkdownLink> links;
    records::reserve_records(links, pending_.size() + more);
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        links.push_back(make(pending_[i], i + 1));
    }
    // Cleared only now, since make reads both the pending records and the shared text.
    pending_ = {};
    texts_ = {};
    return links;
}

std::vector<MarkdownLink> extract_markdown_links(std::string_view text, const LineIndex& index) {
    MarkdownLinkPass pass(text, index);
    walk_events(text, pass);
    return pass.take();
}

}  // namespace tovra::memory::markdown::detail
