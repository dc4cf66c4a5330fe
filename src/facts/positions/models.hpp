#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace tovra::facts::positions {

// A position in a source: 1-based line, 0-based column counted in bytes.
struct LinePosition {
    std::uint32_t line = 1;
    std::uint32_t column = 0;

    friend bool operator==(const LinePosition&, const LinePosition&) = default;
};

// Where the lines of one source start, to turn byte offsets into lines and columns. Lines are
// broken by line feeds only; offsets past the end count as the end; line and column saturate at
// the largest 32-bit value instead of wrapping.
class LineIndex {
  public:
    explicit LineIndex(std::string_view source);
    // From line starts computed elsewhere (a strictly increasing list; 0 is added when missing).
    LineIndex(std::vector<std::uint64_t> line_starts, std::uint64_t source_length);

    LinePosition locate(std::uint64_t offset) const noexcept;

    const std::vector<std::uint64_t>& line_starts() const noexcept { return line_starts_; }
    std::uint64_t source_length() const noexcept { return source_length_; }

  private:
    std::vector<std::uint64_t> line_starts_;  // strictly increasing, the first is 0
    std::uint64_t source_length_ = 0;
};

// A located range of a source: both ends as line, byte column and byte offset (end exclusive).
struct SourceRangeRow {
    std::uint32_t start_line = 1;
    std::uint32_t start_column = 0;
    std::uint32_t start_offset = 0;
    std::uint32_t end_line = 1;
    std::uint32_t end_column = 0;
    std::uint32_t end_offset = 0;

    friend bool operator==(const SourceRangeRow&, const SourceRangeRow&) = default;
};

}  // namespace tovra::facts::positions
