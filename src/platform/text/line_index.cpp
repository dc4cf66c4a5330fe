/*
 * Maps byte offsets to lines by binary search in a sorted list of line starts, built once by a
 * constructor. Lookups clamp the offset to the length first, and they rely on the list beginning
 * with 0, so that some start lies at or before any offset.
 */
#include "platform/text/line_index.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace tovra::platform::text {
namespace {

std::uint32_t saturated(std::uint64_t value) noexcept {
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(std::min(value, kLargest));
}

}  // namespace

std::vector<std::uint64_t> line_start_offsets(std::string_view text) {
    std::vector<std::uint64_t> starts{0};
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* at = begin; at != end;) {
        const auto* feed = static_cast<const char*>(std::memchr(at, '\n', end - at));
        if (feed == nullptr) {
            break;
        }
        at = feed + 1;
        // A final line feed adds a start equal to the text's size: "a\nb\n" gives 0, 2, 4, the
        // last being an empty line.
        starts.push_back(static_cast<std::uint64_t>(at - begin));
    }
    return starts;
}

LineIndex::LineIndex(std::string_view text)
    : line_starts_(line_start_offsets(text)), length_(text.size()) {}

LineIndex::LineIndex(std::vector<std::uint64_t> line_starts, std::uint64_t length)
    : line_starts_(std::move(line_starts)), length_(length) {
    // Without a leading 0, `locate` could step back past the beginning of the list.
    if (line_starts_.empty() || line_starts_.front() != 0) {
        line_starts_.insert(line_starts_.begin(), 0);
    }
}

LinePosition LineIndex::locate(std::uint64_t offset) const noexcept {
    const std::uint64_t clamped = std::min(offset, length_);
    const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), clamped);
    const auto line = static_cast<std::uint64_t>(after - line_starts_.begin());
    return LinePosition{saturated(line), saturated(clamped - *(after - 1))};
}

std::uint64_t LineIndex::line_number(std::uint64_t offset) const noexcept {
    const std::uint64_t clamped = std::min(offset, length_);
    return static_cast<std::uint64_t>(
        std::upper_bound(line_starts_.begin(), line_starts_.end(), clamped) - line_starts_.begin());
}

SourceRange LineIndex::source_range(std::uint64_t start, std::uint64_t end) const noexcept {
    SourceRange range;
    range.start_byte = std::min(start, length_);
    range.end_byte = end < range.start_byte ? range.start_byte : std::min(end, length_);
    range.start_line = line_number(range.start_byte);
    // Takes the line of the last byte inside the range, plus one. With starts 0, 2, 4, the range
    // [0, 2) ends on the line feed at 1, so `end_line` is 2; looking up byte 2 itself would count
    // a line the range does not touch.
    range.end_line =
        range.end_byte == range.start_byte ? range.start_line : line_number(range.end_byte - 1) + 1;
    return range;
}

}  // namespace tovra::platform::text
