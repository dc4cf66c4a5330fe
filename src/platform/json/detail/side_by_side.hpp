#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/json/reader.hpp"

namespace tovra::platform::json::detail {

// When the reader reads the elements of a document's largest list side by side on the worker
// pool (see cut_largest_list): from `document_bytes` on, in ranges of `range_bytes` or more,
// several for each worker, so that a worker held up elsewhere does not hold up the document.
struct SideBySide {
    std::size_t document_bytes = std::size_t{4} << 20;
    std::size_t range_bytes = std::size_t{128} << 10;
    std::size_t ranges_per_worker = 4;
};

// The document read with the elements of its largest list read side by side (see
// cut_largest_list), when it is that large, has such a list, and no part of it is refused: then
// exactly what `read` answers, `canonical_texts` included. Nothing otherwise, `canonical_texts`
// then empty, and `ahead` set to null when the texts decoded ahead may have been taken over
// (the reader then reads the document as a whole, and decodes them itself).
std::optional<Value> read_side_by_side(std::string_view text, std::size_t maximum_depth,
                                       std::vector<CanonicalText>& canonical_texts,
                                       TextsAhead*& ahead, const SideBySide& side_by_side);

// `read`, reading side by side as `side_by_side` says: the same answer in every respect whatever
// it says (tests set its thresholds low, or out of reach).
result::Result<Value, ReadError> read(std::string_view text, std::size_t maximum_depth,
                                      std::vector<CanonicalText>& canonical_texts,
                                      TextsAhead* ahead, const SideBySide& side_by_side);

}  // namespace tovra::platform::json::detail
