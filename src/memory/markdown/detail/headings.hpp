#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "memory/markdown/detail/line_index.hpp"
#include "memory/markdown/models.hpp"
#include "memory/records/reserve_records.hpp"
#include "platform/commonmark/models.hpp"

namespace tovra::memory::markdown::detail {

// Collects the headings of a document from its events: their text, slug, path of enclosing
// headings, semantic kind (from the slug, or the phase word that opens the text) and range.
class HeadingPass {
  public:
    HeadingPass(std::string_view text, const LineIndex& index) : text_(text), index_(index) {}

    void on(const platform::commonmark::Event& event);
    void reserve(const platform::commonmark::BlockCounts& counts) {
        records::reserve_records(headings_, counts[platform::commonmark::Container::heading]);
    }

    std::vector<MarkdownHeading> take() { return std::move(headings_); }

  private:
    struct OpenHeading {
        std::string text;
        platform::commonmark::Range range;
        std::uint8_t level = 1;
    };

    void finish();

    std::string_view text_;
    const LineIndex& index_;
    std::optional<OpenHeading> open_;
    std::vector<std::pair<std::uint8_t, std::uint64_t>>
        enclosing_;  // (level, ordinal), outermost first
    std::vector<MarkdownHeading> headings_;
};

}  // namespace tovra::memory::markdown::detail
