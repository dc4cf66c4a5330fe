#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace tovra::platform::json::detail {

// A list of a document cut between its elements into ranges that can be read apart: each range
// holds whole elements, from the first byte of its first to the last byte of its last, and
// between two ranges lie only a comma and white space.
struct ListCuts {
    std::size_t open = 0;   // where the list opens (its bracket)
    std::size_t close = 0;  // where it closes
    std::size_t depth = 0;  // how many lists and objects are open inside it, itself included
    struct Range {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    std::vector<Range> ranges;  // at least two, in document order
};

// Finds, by a scan of the document's structure alone (strings passed over, escapes and all), the
// list whose elements hold the most text once its largest element is left aside, and cuts it into
// about `wanted` ranges of `least_bytes` bytes or more each. Nothing when no list can be cut so,
// or lists and objects nest deeper than `maximum_depth` (the reader refuses the document).
// For a valid document the cuts are where its elements are; for any other text they may be
// anywhere, so whoever reads the ranges must still check that what lies in them is valid.
// Throws interruption::Interrupted when the call that scans is interrupted.
std::optional<ListCuts> cut_largest_list(std::string_view text, std::size_t maximum_depth,
                                         std::size_t least_bytes, std::size_t wanted);

}  // namespace tovra::platform::json::detail
