#pragma once

#include <cstdint>

#include "platform/text/line_index.hpp"

namespace tovra::facts::positions {

// Positions in Python source: 1-based lines broken by line feeds only, 0-based byte columns,
// offsets past the end clamped to the end, both numbers saturating at the largest 32-bit value.
using platform::text::LineIndex;
using platform::text::LinePosition;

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
