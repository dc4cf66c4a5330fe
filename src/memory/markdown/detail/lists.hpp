#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memory/markdown/detail/line_index.hpp"
#include "memory/markdown/models.hpp"
#include "memory/records/reserve_records.hpp"
#include "platform/commonmark/models.hpp"

namespace tovra::memory::markdown::detail {

// Collects the items of ordered and unordered lists at any depth from a document's events, with
// their numbers, parents, depth, own text, checkbox, leading key and relationship. Items of
// definition lists are not list items. Section ordinals are left to the caller.
class ListPass {
  public:
    ListPass(std::string_view text, const LineIndex& index) : text_(text), index_(index) {}

    void on(const platform::commonmark::Event& event);
    void reserve(const platform::commonmark::BlockCounts& counts) {
        records::reserve_records(finished_, counts[platform::commonmark::Container::item]);
    }

    // The items in the order they opened, parents before their children.
    std::vector<MarkdownListItem> take();

  private:
    struct ListContext {
        std::optional<std::uint64_t> next_number;  // ordered lists only
        ListKind kind = ListKind::unordered;
    };

    struct ActiveItem {
        std::optional<std::uint64_t> ordered_number;
        std::optional<std::uint64_t> parent_ordinal;
        std::string text;
        std::uint64_t ordinal = 0;
        std::uint64_t nesting_depth = 0;
        platform::commonmark::Range range;
        ListKind kind = ListKind::unordered;
    };

    void open_item(const platform::commonmark::Event& event);
    void close_item();

    std::string_view text_;
    const LineIndex& index_;
    std::vector<ListContext> lists_;
    std::vector<ActiveItem> items_;
    std::uint64_t next_ordinal_ = 1;
    // The items in the order they closed, innermost first.
    std::vector<MarkdownListItem> finished_;
};

}  // namespace tovra::memory::markdown::detail
