/*
 * Follows list and item events with two stacks, one of open lists and one of open items. An item
 * gets its number, parent and ordinal when it opens, gathers text while it is the innermost, and
 * becomes a finished record when it closes. The order of closing differs from the order of opening
 * once items nest, so take restores the latter.
 */
#include "memory/markdown/detail/lists.hpp"

#include <algorithm>
#include <limits>

#include "memory/markdown/detail/inline_text.hpp"
#include "memory/markdown/detail/item_text.hpp"
#include "memory/markdown/detail/kind_lookups.hpp"
#include "memory/markdown/detail/source_text.hpp"
#include "memory/records/sort_moving_once.hpp"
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
        // Text goes to the innermost open item alone, so a parent's text does not include the
        // words of its children.
        append_inline_text(items_.back().text, event, "\n");
    }
}

void ListPass::open_item(const commonmark::Event& event) {
    ListContext& list = lists_.back();
    ActiveItem item;
    item.ordered_number = list.next_number;
    // At the largest value the number repeats instead of wrapping to 0. Otherwise a list that
    // starts at 3 numbers its items 3, 4, 5.
    if (list.next_number && *list.next_number < std::numeric_limits<std::uint64_t>::max()) {
        ++*list.next_number;
    }
    if (!items_.empty()) {
        item.parent_ordinal = items_.back().ordinal;
    }
    item.ordinal = next_ordinal_++;
    // The item's own list is already on the stack, so an item of an outermost list has depth 0.
    // The caller has checked that the stack is not empty, which keeps the subtraction from
    // wrapping.
    item.nesting_depth = lists_.size() - 1;
    item.range = event.range;
    item.kind = list.kind;
    items_.push_back(std::move(item));
}

void ListPass::close_item() {
    ActiveItem& active = items_.back();
    MarkdownListItem& item = finished_.emplace_back();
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
    // Trimming the end leaves a prefix, so the source can be cut in place. The item's range is not
    // shortened with it and may reach past raw_markdown.
    source.resize(platform::text::trim_end(source).size());
    item.raw_markdown = std::move(source);
    item.ordinal = active.ordinal;
    item.nesting_depth = active.nesting_depth;
    item.source_line = item.range.start_line;
    item.kind = active.kind;
    // Must stay last: active refers to the element removed here.
    items_.pop_back();
}

std::vector<MarkdownListItem> ListPass::take() {
    // Items finish innermost first: by ordinal they come in the order they opened, every parent
    // before its children. Items that do not nest are in that order already; else each ordinal
    // tells its item's place among the ordinals given.
    const auto by_ordinal = [](const MarkdownListItem& a, const MarkdownListItem& b) {
        return a.ordinal < b.ordinal;
    };
    if (!std::is_sorted(finished_.begin(), finished_.end(), by_ordinal)) {
        constexpr std::size_t kNoItem = std::numeric_limits<std::size_t>::max();
        // Ordinals start at 1, so next_ordinal_ - 1 of them were given. A parent 1 with children 2
        // and 3 closes last, as 2, 3, 1, and by_place becomes 2, 0, 1.
        std::vector<std::size_t> by_place(next_ordinal_ - 1, kNoItem);
        for (std::size_t i = 0; i < finished_.size(); ++i) {
            by_place[finished_[i].ordinal - 1] = i;
        }
        // An item that never closed leaves its ordinal without an item.
        std::erase(by_place, kNoItem);
        records::apply_order(finished_, by_place);
    }
    return std::move(finished_);
}

}  // namespace tovra::memory::markdown::detail
