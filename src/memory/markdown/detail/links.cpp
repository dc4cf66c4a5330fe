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
        active_ = ActiveLink{event.destination, {}, event.range, event.link_type};
    } else if (is_end(event, commonmark::Container::link)) {
        if (active_) {
            finish();
        }
    } else if (active_) {
        append_inline_text(active_->text, event, " ");
    }
}

void MarkdownLinkPass::finish() {
    MarkdownLink link;
    const std::string_view destination = active_->destination;
    const bool external = has_external_form(destination);
    const std::size_t hash = external ? std::string_view::npos : destination.find('#');
    link.target = std::string(destination.substr(0, hash));
    if (hash != std::string_view::npos && hash + 1 < destination.size()) {
        link.heading_fragment = std::string(destination.substr(hash + 1));
    }
    const bool autolink = active_->link_type == commonmark::LinkType::autolink ||
                          active_->link_type == commonmark::LinkType::email;
    link.syntax_kind =
        external || autolink ? LinkSyntaxKind::external_url : LinkSyntaxKind::markdown;
    const std::string_view display = platform::text::trim(active_->text);
    if (!display.empty()) {
        link.display_text = std::string(display);
    }
    link.range = index_.source_range(active_->range.start, active_->range.end);
    link.raw_source = source_text(text_, link.range);
    link.ordinal = links_.size() + 1;
    link.source_line = link.range.start_line;
    records::room_for_one_more(links_);
    links_.push_back(std::move(link));
    active_.reset();
}

std::vector<MarkdownLink> extract_markdown_links(std::string_view text, const LineIndex& index) {
    MarkdownLinkPass pass(text, index);
    walk_events(text, pass);
    return pass.take();
}

}  // namespace tovra::memory::markdown::detail
