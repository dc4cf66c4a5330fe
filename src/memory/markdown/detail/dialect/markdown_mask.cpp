/*
 * Builds the starting mask from parser events. A start event's range spans its whole element, so
 * end events and nested content need no handling; take() moves the mask out and therefore comes
 * last.
 */
#include "memory/markdown/detail/dialect/markdown_mask.hpp"

namespace tovra::memory::markdown::detail::dialect {

namespace commonmark = platform::commonmark;

void MarkdownMaskPass::on(const commonmark::Event& event) {
    const bool opens_hidden_element = event.kind == commonmark::EventKind::start &&
                                      (event.container == commonmark::Container::code_block ||
                                       event.container == commonmark::Container::link);
    if (opens_hidden_element || event.kind == commonmark::EventKind::code) {
        mask_.hide(event.range.start, event.range.end);
    }
}

}  // namespace tovra::memory::markdown::detail::dialect
