#include "memory/markdown/detail/plain_text.hpp"

#include "memory/markdown/detail/event_walk.hpp"
#include "platform/text/unicode.hpp"

namespace tovra::memory::markdown::detail {

namespace commonmark = platform::commonmark;

namespace {

bool ends_a_line(commonmark::Container container) {
    switch (container) {
        case commonmark::Container::paragraph:
        case commonmark::Container::heading:
        case commonmark::Container::code_block:
        case commonmark::Container::item:
        case commonmark::Container::table_head:
        case commonmark::Container::table_row:
            return true;
        default:
            return false;
    }
}

}  // namespace

void PlainTextPass::on(const commonmark::Event& event) {
    switch (event.kind) {
        case commonmark::EventKind::text:
        case commonmark::EventKind::code:
            buffer_.append(event.text);
            break;
        case commonmark::EventKind::footnote_reference:
            buffer_.append(event.label);
            break;
        case commonmark::EventKind::task_list_marker:
            buffer_.append(event.checked ? "[x] " : "[ ] ");
            break;
        case commonmark::EventKind::soft_break:
        case commonmark::EventKind::hard_break:
        case commonmark::EventKind::rule:
            end_line();
            break;
        case commonmark::EventKind::end:
            if (ends_a_line(event.container)) {
                end_line();
            }
            break;
        default:
            break;
    }
}

void PlainTextPass::end_line() {
    if (!buffer_.empty() && buffer_.back() != '\n') {
        buffer_.push_back('\n');
    }
}

std::string PlainTextPass::take() const {
    std::string result;
    result.reserve(buffer_.size());
    const std::string_view all = buffer_;
    for (std::size_t start = 0; start < all.size();) {
        std::size_t feed = all.find('\n', start);
        if (feed == std::string_view::npos) {
            feed = all.size();
        }
        // Trimming also takes the carriage return of a CRLF break.
        const std::string_view line = platform::text::trim(all.substr(start, feed - start));
        if (!line.empty()) {
            if (!result.empty()) {
                result.push_back('\n');
            }
            result.append(line);
        }
        start = feed + 1;
    }
    return result;
}

std::string plain_text(std::string_view markdown) {
    PlainTextPass pass;
    walk_events(markdown, pass);
    return pass.take();
}

}  // namespace tovra::memory::markdown::detail
