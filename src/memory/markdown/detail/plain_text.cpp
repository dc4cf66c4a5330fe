/*
 * Turns a walk's CommonMark events into the text a reader sees, and can cut a fragment's text out
 * of a walk of the whole document. Events append to a raw buffer that only grows, so the buffer
 * sizes noted as marks stay valid offsets into it. Tidying therefore waits for `take` and
 * `take_between`, which work on a copy or a slice and belong after the walk.
 */
#include "memory/markdown/detail/plain_text.hpp"

#include <algorithm>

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
    // The depth is tested before a start raises it and, further down, after an end has lowered it,
    // so both tests see 0 for a heading outside any container.
    if (marking_) {
        if (event.kind == commonmark::EventKind::start) {
            if (depth_ == 0 && event.container == commonmark::Container::heading) {
                mark(event.range.start);
            }
            ++depth_;
        } else if (event.kind == commonmark::EventKind::end && depth_ > 0) {
            --depth_;
        }
    }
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
            // The line is ended before the mark is set, because `mark` notes nothing while the
            // buffer stands in the middle of a line.
            if (ends_a_line(event.container)) {
                end_line();
            }
            if (marking_ && depth_ == 0 && event.container == commonmark::Container::heading) {
                mark(event.range.end);
            }
            break;
        default:
            break;
    }
}

void PlainTextPass::end_line() {
    // Nested ends add one break between them: after a paragraph closes its line, the end of the
    // item around it adds nothing.
    if (!buffer_.empty() && buffer_.back() != '\n') {
        buffer_.push_back('\n');
    }
}

namespace {

// Every line of the gathered text trimmed, blank lines dropped.
std::string tidy(std::string_view all) {
    std::string result;
    result.reserve(all.size());
    for (std::size_t start = 0; start < all.size();) {
        std::size_t feed = all.find('\n', start);
        if (feed == std::string_view::npos) {
            feed = all.size();
        }
        // Trimming also takes the carriage return of a CRLF break.
        const std::string_view line = platform::text::trim(all.substr(start, feed - start));
        // The line feed goes in front of each kept line but the first, so the result never ends in
        // one: "a \n\n b\n" gives "a\nb".
        if (!line.empty()) {
            if (!result.empty()) {
                result.push_back('\n');
            }
            result.append(line);
        }
        // On a last line without a line feed this steps past the size, which ends the loop.
        start = feed + 1;
    }
    return result;
}

}  // namespace

std::string PlainTextPass::take() const {
    return tidy(buffer_);
}

void PlainTextPass::mark(std::uint64_t offset) {
    // Only where the gathered text stands at the start of a line: what comes after a noted place
    // then starts a line of its own, as it does in a fragment's text.
    if (!buffer_.empty() && buffer_.back() != '\n') {
        return;
    }
    // Keeps the offsets strictly ascending, as the binary search in `gathered_at` needs. Where one
    // heading ends at the offset at which the next starts, the first mark stays.
    if (marks_.empty() || marks_.back().offset < offset) {
        marks_.push_back({offset, buffer_.size()});
    }
}

std::optional<std::size_t> PlainTextPass::gathered_at(std::uint64_t offset,
                                                      std::uint64_t length) const {
    if (offset == 0) {
        return 0;
    }
    if (offset == length) {
        return buffer_.size();
    }
    const auto at = std::lower_bound(
        marks_.begin(), marks_.end(), offset,
        [](const Mark& mark, std::uint64_t wanted) { return mark.offset < wanted; });
    // Just an exact hit will do: the nearest later mark would bring in text from outside the
    // fragment.
    if (at == marks_.end() || at->offset != offset) {
        return std::nullopt;
    }
    return at->gathered;
}

std::optional<std::string> PlainTextPass::take_between(std::uint64_t start, std::uint64_t end,
                                                       std::uint64_t length, bool defines) const {
    // Offsets 0 and `length` resolve even without marks, so a pass that was not marking has to be
    // turned away here.
    if (!marking_ || defines || start > end || end > length) {
        return std::nullopt;
    }
    const auto from = gathered_at(start, length);
    const auto to = gathered_at(end, length);
    // The order test keeps the unsigned subtraction below from wrapping.
    if (!from || !to || *from > *to) {
        return std::nullopt;
    }
    return tidy(std::string_view(buffer_).substr(*from, *to - *from));
}

bool may_define_references(std::string_view text) {
    // A plain search, so "]:" inside a code block counts too. That costs `fragment_plain_text` a
    // separate parse of the fragment but does not change its result.
    return text.find("]:") != std::string_view::npos;
}

std::string plain_text(std::string_view markdown) {
    PlainTextPass pass;
    walk_events(markdown, pass);
    return pass.take();
}

}  // namespace tovra::memory::markdown::detail
