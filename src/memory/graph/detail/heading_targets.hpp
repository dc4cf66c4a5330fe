#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "memory/graph/models.hpp"

namespace tovra::memory::graph::detail {

// The headings of one document by the names a fragment may give them. A fragment is
// compared, in this order, with the headings' texts, with their slugs, and with both with the
// ASCII letters folded to lower case; the first comparison that matches any heading decides.
// Each kind of name is one array sorted by name and then heading position, searched by halving;
// the folded names are sorted only when a fragment needs them.
// Keeps the views of the headings, whose texts must outlive it. Several threads may resolve
// fragments at once. The arrays of texts and slugs come from the room given, which must outlive
// it; the folded names, made by whichever thread first needs them, from the heap.
class HeadingTargets {
  public:
    // One heading under one of its names.
    struct Name {
        std::string_view text;
        std::size_t position = 0;  // in the heading list
    };

    // The headings in document order, each with the section it opens.
    explicit HeadingTargets(std::span<const HeadingView> headings,
                            std::pmr::memory_resource* room = std::pmr::get_default_resource());

    // The headings that `fragment` names, in heading order.
    // The folded names are sorted the first time a fragment matches no text and no slug.
    std::span<const Name> resolve(std::string_view fragment);

    HeadingTargets(const HeadingTargets&) = delete;
    HeadingTargets& operator=(const HeadingTargets&) = delete;

    // The ordinal of the section that the heading at `position` opens; nothing for a heading
    // that opens none (the title).
    std::optional<std::uint64_t> section_of(std::size_t position) const {
        return sections_[position];
    }

  private:
    std::pmr::vector<Name> by_text_;
    std::pmr::vector<Name> by_slug_;
    std::vector<Name> by_folded_name_;  // compared with ASCII letters folded; made when first needed
    std::once_flag folded_;
    std::pmr::vector<std::optional<std::uint64_t>> sections_;
};

}  // namespace tovra::memory::graph::detail
