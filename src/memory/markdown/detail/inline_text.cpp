/*
 * Turns one parser event into the words it adds to a growing string. The caller picks what a line
 * break becomes: a space in link display text, a newline in a list item's text.
 */
#include "memory/markdown/detail/inline_text.hpp"

namespace tovra::memory::markdown::detail {

void append_inline_text(std::string& out, const platform::commonmark::Event& event,
                        std::string_view line_break) {
    using platform::commonmark::EventKind;
    switch (event.kind) {
        case EventKind::text:
        case EventKind::code:
            out.append(event.text);
            break;
        case EventKind::footnote_reference:
            out.append(event.label);
            break;
        case EventKind::soft_break:
        case EventKind::hard_break:
            out.append(line_break);
            break;
        default:
            break;
    }
}

}  // namespace tovra::memory::markdown::detail
