#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/text/source_range.hpp"

namespace tovra::platform::text {

// A position in a text: 1-based line, 0-based column counted in bytes.
struct LinePosition {
    std::uint32_t line = 1;
    std::uint32_t column = 0;

    friend bool operator==(const LinePosition&, const LinePosition&) = default;
};

// The byte offsets at which the lines of `text` start: 0, then one past every line feed. Only a
// line feed ends a line; a carriage return is an ordinary byte.
std::vector<std::uint64_t> line_start_offsets(std::string_view text);

// Where the lines of one text start, to turn byte offsets into lines and columns. Lines are
// broken by line feeds only, so a text of n line feeds has n + 1 lines; offsets past the end
// count as the end.
class LineIndex {
  public:
    explicit LineIndex(std::string_view text);
    // From line starts computed elsewhere (a strictly increasing list; 0 is added when missing).
    LineIndex(std::vector<std::uint64_t> line_starts, std::uint64_t length);

    // The line and byte column of the offset, each saturating at the largest 32-bit value
    // instead of wrapping.
    LinePosition locate(std::uint64_t offset) const noexcept;

    // The 1-based line that holds the offset: a line feed belongs to the line it ends, and the
    // end of the text to the last line.
    std::uint64_t line_number(std::uint64_t offset) const noexcept;

    // The range [start, end) clamped to the text (an end before the start gives an empty range
    // at the start), with its half-open line range.
    SourceRange source_range(std::uint64_t start, std::uint64_t end) const noexcept;

    // 0, then one past every line feed, ascending.
    const std::vector<std::uint64_t>& line_starts() const noexcept { return line_starts_; }
    std::uint64_t length() const noexcept { return length_; }

  private:
    std::vector<std::uint64_t> line_starts_;  // strictly increasing, the first is 0
    std::uint64_t length_ = 0;
};

}  // namespace tovra::platform::text
