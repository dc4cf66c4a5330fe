/*
 * Holds the line starts of a source and uses binary search to turn a byte offset into a line and
 * column.
 */
#include "facts/positions/models.hpp"

#include <algorithm>
#include <limits>

#include "facts/positions/detail/line_index.hpp"

namespace tovra::facts::positions {
namespace {

std::uint32_t saturated(std::uint64_t value) noexcept {
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(std::min(value, kLargest));
}

}  // namespace

LineIndex::LineIndex(std::string_view source)
    : line_starts_(detail::line_start_offsets(source)), source_length_(source.size()) {}

LineIndex::LineIndex(std::vector<std::uint64_t> line_starts, std::uint64_t source_length)
    : line_starts_(std::move(line_starts)), source_length_(source_length) {
    // `locate` steps back one from its search result, which needs a first start of 0; the given
    // starts must also be ascending.
    if (line_starts_.empty() || line_starts_.front() != 0) {
        line_starts_.insert(line_starts_.begin(), 0);
    }
}

LinePosition LineIndex::locate(std::uint64_t offset) const noexcept {
    const std::uint64_t clamped = std::min(offset, source_length_);
    const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), clamped);
    const auto line = static_cast<std::uint64_t>(after - line_starts_.begin());
    return LinePosition{saturated(line), saturated(clamped - *(after - 1))};
}

}  // namespace tovra::facts::positions
