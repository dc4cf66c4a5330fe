/*
 * Records where each line starts in one scan, then answers line lookups by binary search. Lines
 * are numbered from 1 and only a line feed starts a new one.
 */
#include "memory/markdown/detail/line_index.hpp"

#include <algorithm>
#include <cstring>

namespace tovra::memory::markdown::detail {

LineIndex::LineIndex(std::string_view text) : length_(text.size()) {
    // The first line starts at 0 even in an empty text. "a\nb" gives the starts 0 and 2.
    line_starts_.push_back(0);
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* at = begin; at != end;) {
        const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        if (feed == nullptr) {
            break;
        }
        at = static_cast<const char*>(feed) + 1;
        line_starts_.push_back(static_cast<std::uint64_t>(at - begin));
    }
}

std::uint64_t LineIndex::line_number(std::uint64_t offset) const {
    const std::uint64_t clamped = std::min(offset, length_);
    return static_cast<std::uint64_t>(
        std::upper_bound(line_starts_.begin(), line_starts_.end(), clamped) - line_starts_.begin());
}

SourceRange LineIndex::source_range(std::uint64_t start, std::uint64_t end) const {
    SourceRange range;
    range.start_byte = std::min(start, length_);
    range.end_byte = end < range.start_byte ? range.start_byte : std::min(end, length_);
    range.start_line = line_number(range.start_byte);
    range.end_line =
        range.end_byte == range.start_byte ? range.start_line : line_number(range.end_byte - 1) + 1;
    return range;
}

}  // namespace tovra::memory::markdown::detail
