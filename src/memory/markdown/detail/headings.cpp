/*
 * Collects headings from parser events and links each to its parent. A start event opens a
 * heading, the events up to its end event add to its text, and finish() derives the slug, kind,
 * phase and source range from that. The stack of enclosing headings lives across the whole walk,
 * so events must arrive in document order.
 */
#include "memory/markdown/detail/headings.hpp"

#include "memory/markdown/detail/inline_text.hpp"
#include "memory/markdown/detail/kind_lookups.hpp"
#include "memory/markdown/detail/phase_rule.hpp"
#include "memory/markdown/detail/slug.hpp"
#include "memory/markdown/detail/source_text.hpp"
#include "platform/text/unicode.hpp"

namespace tovra::memory::markdown::detail {

namespace commonmark = platform::commonmark;

void HeadingPass::on(const commonmark::Event& event) {
    if (is_start(event, commonmark::Container::heading)) {
        open_ = OpenHeading{{}, event.range, event.heading_level};
    } else if (is_end(event, commonmark::Container::heading)) {
        if (open_) {
            finish();
        }
    } else if (open_) {
        append_inline_text(open_->text, event, " ");
    }
}

void HeadingPass::finish() {
    MarkdownHeading heading;
    heading.text = std::string(platform::text::trim(open_->text));
    heading.level = open_->level;
    heading.ordinal = headings_.size() + 1;
    // Dropping every heading of the same or a deeper level leaves the nearest shallower one as
    // parent, or 0 when there is none. For levels 1, 2, 3, 2 the fourth heading drops the third
    // and second and gets parent 1.
    while (!enclosing_.empty() && enclosing_.back().first >= heading.level) {
        enclosing_.pop_back();
    }
    heading.parent_ordinal = enclosing_.empty() ? 0 : enclosing_.back().second;
    enclosing_.emplace_back(heading.level, heading.ordinal);
    heading.slug = slug(heading.text);
    heading.semantic_kind = semantic_kind_of_slug(heading.slug);
    // A phase heading overrides the kind found from the slug, so this has to follow that lookup.
    if (std::optional<PhaseHeading> phase = read_phase_heading(heading.text)) {
        heading.semantic_kind = phase->kind;
        heading.phase_key = std::move(phase->phase_key);
        heading.phase_title = std::move(phase->phase_title);
    }
    heading.range = index_.source_range(open_->range.start, open_->range.end);
    heading.raw_markdown = source_text(text_, heading.range);
    headings_.push_back(std::move(heading));
    open_.reset();
}

}  // namespace tovra::memory::markdown::detail
