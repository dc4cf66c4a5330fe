/*
 * Gives a document's links their final order, numbers and list items. Sorting and removing repeats
 * come first, because both the numbering and the sweep in attach_items rely on the sorted list.
 * The sweep walks links and items together by start offset and asks EnclosingItems for the best
 * match, which avoids comparing every link with every item.
 */
#include "memory/markdown/detail/link_normalisation.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <tuple>

#include "memory/records/sort_moving_once.hpp"

namespace tovra::memory::markdown::detail {

namespace {

constexpr std::size_t kNoItem = static_cast<std::size_t>(-1);

// Sorts stably by range.
void sort_by_range(std::vector<MarkdownLink>& links) {
    records::stable_sort_moving_once(links, [](const MarkdownLink& a, const MarkdownLink& b) {
        return std::tie(a.range.start_byte, a.range.end_byte) <
               std::tie(b.range.start_byte, b.range.end_byte);
    });
}

void sort_and_deduplicate(std::vector<MarkdownLink>& links) {
    sort_by_range(links);
    const auto repeats = [](const MarkdownLink& previous, const MarkdownLink& link) {
        return previous.range.start_byte == link.range.start_byte &&
               previous.range.end_byte == link.range.end_byte &&
               previous.syntax_kind == link.syntax_kind;
    };
    // Only neighbours are compared and the first of a run stays. As the sort is stable, that is
    // the one that came first in the input.
    links.erase(std::unique(links.begin(), links.end(), repeats), links.end());
}

// The items that contain a link are those that start at or before it (added as the links' starts
// grow) and end at or after it (a suffix of the items' distinct ends). A Fenwick tree over the
// ends, reversed so that the suffix becomes a prefix, keeps the best such item per prefix.
class EnclosingItems {
  public:
    explicit EnclosingItems(const std::vector<MarkdownListItem>& items) : items_(items) {
        for (const MarkdownListItem& item : items) {
            ends_.push_back(item.range.end_byte);
        }
        std::sort(ends_.begin(), ends_.end());
        ends_.erase(std::unique(ends_.begin(), ends_.end()), ends_.end());
        // Nodes are numbered from 1, so slot 0 stays unused.
        tree_.assign(ends_.size() + 1, kNoItem);
    }

    // The item's end must be among those given to the constructor, or its rank would be wrong.
    // With ends 10, 20 and 30, an item ending at 30 enters at node 1 and one ending at 10 at node
    // 3.
    void add(std::size_t item) {
        for (std::size_t node = reversed_rank(items_[item].range.end_byte) + 1; node < tree_.size();
             node += node & (~node + 1)) {
            tree_[node] = better(tree_[node], item);
        }
    }

    // The deepest added item that ends at or after `end`, or kNoItem.
    std::size_t deepest_ending_after(std::uint64_t end) const {
        const auto first = std::lower_bound(ends_.begin(), ends_.end(), end);
        std::size_t best = kNoItem;
        // With ends 10, 20 and 30, a link ending at 15 gives a count of 2, the prefix that holds
        // ends 30 and 20. A link that ends after all items gives 0 and finds nothing.
        const std::size_t count = static_cast<std::size_t>(ends_.end() - first);
        for (std::size_t node = count; node > 0; node -= node & (~node + 1)) {
            best = better(best, tree_[node]);
        }
        return best;
    }

  private:
    std::size_t reversed_rank(std::uint64_t end) const {
        const auto rank = std::lower_bound(ends_.begin(), ends_.end(), end) - ends_.begin();
        return ends_.size() - 1 - static_cast<std::size_t>(rank);
    }

    std::size_t better(std::size_t a, std::size_t b) const {
        if (a == kNoItem || b == kNoItem) {
            return a == kNoItem ? b : a;
        }
        const auto key = [this](std::size_t i) {
            // Greater depth wins, then the later start, then the higher index, which stands for
            // the ordinal because items are in ordinal order.
            return std::tuple(items_[i].nesting_depth, items_[i].range.start_byte, i);
        };
        return key(a) < key(b) ? b : a;
    }

    const std::vector<MarkdownListItem>& items_;
    std::vector<std::uint64_t> ends_;
    std::vector<std::size_t> tree_;
};

void attach_items(std::vector<MarkdownLink>& links, const std::vector<MarkdownListItem>& items) {
    std::vector<std::size_t> by_start(items.size());
    std::iota(by_start.begin(), by_start.end(), std::size_t{0});
    std::stable_sort(by_start.begin(), by_start.end(), [&](std::size_t a, std::size_t b) {
        return items[a].range.start_byte < items[b].range.start_byte;
    });
    EnclosingItems enclosing(items);
    std::size_t added = 0;
    for (MarkdownLink& link : links) {  // sorted by start
        // Items are never taken out again: one that ended before the link is left out by the query
        // on ends.
        while (added < by_start.size() &&
               items[by_start[added]].range.start_byte <= link.range.start_byte) {
            enclosing.add(by_start[added++]);
        }
        const std::size_t item = enclosing.deepest_ending_after(link.range.end_byte);
        if (item != kNoItem) {
            link.list_item_ordinal = items[item].ordinal;
            link.relationship_kind = items[item].relationship_kind;
        }
    }
}

}  // namespace

void normalise_links(std::vector<MarkdownLink>& links, const std::vector<MarkdownListItem>& items) {
    sort_and_deduplicate(links);
    // Clears the attachment of every link first, since attach_items writes only to links that lie
    // inside an item.
    for (std::size_t i = 0; i < links.size(); ++i) {
        links[i].ordinal = i + 1;
        links[i].list_item_ordinal = std::nullopt;
        links[i].relationship_kind = RelationshipKind::none;
    }
    attach_items(links, items);
}

}  // namespace tovra::memory::markdown::detail
