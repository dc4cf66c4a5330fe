#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "memory/markdown/models.hpp"

namespace tovra::memory::graph::detail {

// The headings of one parsed document by the names a fragment may give them. A fragment is
// compared, in this order, with the headings' texts, with their slugs, and with both with the
// ASCII letters folded to lower case; the first comparison that matches any heading decides.
// Keeps views into the document, which must outlive it.
class HeadingTargets {
  public:
    explicit HeadingTargets(const markdown::ParsedMarkdown& document);

    // The positions in the heading list of the headings that `fragment` names, in heading
    // order.
    std::span<const std::size_t> resolve(std::string_view fragment) const;

    // The ordinal of the section that the heading at `position` opens; nothing for a heading
    // that opens none (the title).
    std::optional<std::uint64_t> section_of(std::size_t position) const {
        return sections_[position];
    }

  private:
    std::unordered_map<std::string_view, std::vector<std::size_t>> by_text_;
    std::unordered_map<std::string_view, std::vector<std::size_t>> by_slug_;
    std::unordered_map<std::string, std::vector<std::size_t>> by_folded_name_;
    std::vector<std::optional<std::uint64_t>> sections_;
};

// The text with the ASCII letters A to Z in lower case; nothing else changes.
std::string ascii_lower(std::string_view text);

}  // namespace tovra::memory::graph::detail
