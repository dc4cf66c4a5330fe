#include "memory/markdown/detail/lists.hpp"

#include <algorithm>
#include <limits>

#include "memory/markdown/detail/inline_text.hpp"
#include "memory/markdown/detail/item_text.hpp"
#include "memory/markdown/detail/kind_lookups.hpp"
#include "memory/markdown/detail/source_text.hpp"
#include "platform/text/unicode.hpp"

namespace tovra::memory::markdown::detail {

namespace commonmark = platform::commonmark;

void ListPass::on(const commonmark::Event& event) {
    if (is_start(event, commonmark::Container::list)) {
        lists_.push_back(
            {event.list_start, event.list_start ? ListKind::ordered : ListKind::unordered});
    } else if (is_end(event, commonmark::Container::list)) {
        if (!lists_.empty()) {
            lists_.pop_back();
        }
    } else if (is_start(event, commonmark::Container::item)) {
        if (!lists_.empty()) {
            open_item(event);
        }
    } else if (is_end(event, commonmark::Container::item)) {
        if (!items_.empty()) {
            close_item();
        }
    } else if (!items_.empty()) {
        append_inline_text(items_.back().text, event, "\n");
    }
}

void ListPass::open_item(const commonmark::Event& event) {
    ListContext& list = lists_.back();
    ActiveItem item;
    item.ordered_number = list.next_number;
    if (list.next_number && *list.next_number < std::numeric_limits<std::uint64_t>::max()) {
        ++*list.next_number;
    }
    if (!items_.empty()) {
        item.parent_ordinal = items_.back().ordinal;
    }
    item.ordinal = next_ordinal_++;
    item.nesting_depth = lists_.size() - 1;
    item.range = event.range;
    item.kind = list.kind;
    items_.push_back(std::move(item));
    finished_.emplace_back();
    closed_.push_back(false);
}

void ListPass::close_item() {
    ActiveItem& active = items_.back();
    MarkdownListItem item;
    item.ordered_number = active.ordered_number;
    item.parent_ordinal = active.parent_ordinal;
    item.range = index_.source_range(active.range.start, active.range.end);
    std::string source = source_text(text_, item.range);
    item.checkbox = read_checkbox(source);
    item.plain_text = item_plain_text(active.text, item.checkbox.has_value());
    item.leading_key = read_leading_key(item.plain_text);
    if (item.leading_key) {
        item.relationship_kind = relationship_kind_of_key(*item.leading_key);
    }
    source.resize(platform::text::trim_end(source).size());
    item.raw_markdown = std::move(source);
    item.ordinal = active.ordinal;
    item.nesting_depth = active.nesting_depth;
    item.source_line = item.range.start_line;
    item.kind = active.kind;
    // Items finish innermost first; their places keep them in the order they opened, every parent
    // before its children.
    const std::size_t place = active.ordinal - 1;
    finished_[place] = std::move(item);
    closed_[place] = true;
    items_.pop_back();
}

std::vector<MarkdownListItem> ListPass::take() {
    // An item that never closed has no place among them.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < finished_.size(); ++i) {
        if (closed_[i]) {
            if (kept != i) {
                finished_[kept] = std::move(finished_[i]);
            }
            ++kept;
        }
    }
    finished_.resize(kept);
    return std::move(finished_);
}

}  // namespace tovra::memory::markdown::detail
