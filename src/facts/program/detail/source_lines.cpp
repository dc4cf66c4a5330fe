#include "facts/program/detail/source_lines.hpp"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovra::facts::program::detail {
namespace {

// The bytes a line break can start with; every other byte is passed over without a closer look.
constexpr std::array<bool, 256> kBreakStarts = [] {
    std::array<bool, 256> starts{};
    for (const unsigned char byte :
         {'\n', '\r', '\x0B', '\x0C', '\x1C', '\x1D', '\x1E', '\xC2', '\xE2'}) {
        starts[byte] = true;
    }
    return starts;
}();

// The length of the line break that starts at `i`, or 0 when none does.
std::size_t break_length(std::string_view source, std::size_t i) noexcept {
    const auto byte = static_cast<unsigned char>(source[i]);
    const auto next = [&](std::size_t k) {
        return i + k < source.size() ? static_cast<unsigned char>(source[i + k]) : 0;
    };
    if (byte == '\r') {
        return next(1) == '\n' ? 2 : 1;
    }
    if (byte == '\n' || byte == 0x0B || byte == 0x0C || (byte >= 0x1C && byte <= 0x1E)) {
        return 1;
    }
    if (byte == 0xC2 && next(1) == 0x85) {  // U+0085
        return 2;
    }
    if (byte == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9)) {  // U+2028/9
        return 3;
    }
    return 0;
}

// Counts the breaks that start before `end`, one byte at a time, from `i`; a break that starts
// there may reach past `end`. Answers the position after the last byte looked at, and keeps
// `lines` and `line_start` (the position after the last break) up to date.
std::size_t count_bytewise(std::string_view source, std::size_t i, std::size_t end,
                           std::size_t& lines, std::size_t& line_start) noexcept {
    while (i < end) {
        if (!kBreakStarts[static_cast<unsigned char>(source[i])]) {
            ++i;
            continue;
        }
        const std::size_t length = break_length(source, i);
        if (length == 0) {
            ++i;
            continue;
        }
        ++lines;
        i += length;
        line_start = i;
    }
    return i;
}

}  // namespace

std::size_t count_source_lines(std::string_view source) noexcept {
    std::size_t lines = 0;
    std::size_t line_start = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a block whose only break starts are LF counts them at once; a
    // block with any other break start (rare in source text) goes byte by byte.
    const char* const data = source.data();
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i two = _mm_set1_epi8(2);
    while (source.size() - i >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        // VT, FF and CR are 0x0B to 0x0D; FS, GS and RS 0x1C to 0x1E: a range of three each, which
        // an unsigned minimum finds.
        const __m128i controls = _mm_sub_epi8(block, _mm_set1_epi8(0x0B));
        const __m128i separators = _mm_sub_epi8(block, _mm_set1_epi8(0x1C));
        const __m128i others = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(controls, two), controls),
                         _mm_cmpeq_epi8(_mm_min_epu8(separators, two), separators)),
            _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(0xC2))),
                         _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(0xE2)))));
        if (_mm_movemask_epi8(others) != 0) {
            i = count_bytewise(source, i, i + 16, lines, line_start);
            continue;
        }
        const auto breaks =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, newline)));
        if (breaks != 0) {
            lines += static_cast<std::size_t>(__builtin_popcount(breaks));
            line_start = i + static_cast<std::size_t>(32 - __builtin_clz(breaks));
        }
        i += 16;
    }
#endif
    count_bytewise(source, i, source.size(), lines, line_start);
    return line_start < source.size() ? lines + 1 : lines;
}

}  // namespace tovra::facts::program::detail
