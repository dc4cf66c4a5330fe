#pragma once

#include <cstdint>

namespace tovra::platform::text {

// A half-open byte range [start, end) of a text: where a syntax node lies in its source.
struct ByteRange {
    std::uint32_t start = 0;
    std::uint32_t end = 0;

    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// A byte range of a text with the lines it covers, as LineIndex::source_range builds it: bytes
// [start_byte, end_byte) and the half-open range [start_line, end_line) of 1-based lines (lines
// end at line feeds alone). An empty range has end_line == start_line.
struct SourceRange {
    std::uint64_t start_byte = 0;
    std::uint64_t end_byte = 0;
    std::uint64_t start_line = 1;
    std::uint64_t end_line = 1;

    friend bool operator==(const SourceRange&, const SourceRange&) = default;
};

}  // namespace tovra::platform::text
