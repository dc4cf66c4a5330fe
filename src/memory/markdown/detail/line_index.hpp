#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "memory/markdown/models.hpp"

namespace tovra::memory::markdown::detail {

// Byte offsets of a document's line starts, for turning byte ranges into line ranges. Only the
// line feed ends a line; a text of n line feeds has n + 1 lines.
class LineIndex {
  public:
    explicit LineIndex(std::string_view text);

    // 0, then one past every line feed, ascending.
    const std::vector<std::uint64_t>& line_starts() const { return line_starts_; }
    std::uint64_t length() const { return length_; }

    // The 1-based line that holds `offset` (clamped to the text): a line feed belongs to the line
    // it ends, and the end of the text to the last line.
    std::uint64_t line_number(std::uint64_t offset) const;

    // The range [start, end) clamped to the text (an end before the start gives an empty range at
    // the start), with its half-open line range.
    SourceRange source_range(std::uint64_t start, std::uint64_t end) const;

  private:
    std::vector<std::uint64_t> line_starts_;
    std::uint64_t length_;
};

}  // namespace tovra::memory::markdown::detail
