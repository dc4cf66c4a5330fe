#pragma once

#include <string>
#include <string_view>

#include "platform/commonmark/models.hpp"

namespace tovra::memory::markdown::detail {

inline bool is_start(const platform::commonmark::Event& event,
                     platform::commonmark::Container container) {
    return event.kind == platform::commonmark::EventKind::start && event.container == container;
}

inline bool is_end(const platform::commonmark::Event& event,
                   platform::commonmark::Container container) {
    return event.kind == platform::commonmark::EventKind::end && event.container == container;
}

// Adds what an event contributes to the words of a heading, list item or link: the text of text
// and inline code, a footnote reference's label, and `line_break` for a soft or hard break.
// Every other event adds nothing.
void append_inline_text(std::string& out, const platform::commonmark::Event& event,
                        std::string_view line_break);

}  // namespace tovra::memory::markdown::detail
