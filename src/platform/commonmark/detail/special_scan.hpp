#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovra::platform::commonmark::detail {

// The first position at or after `pos` that may hold a byte inline parsing must look at (the
// caller checks the byte against its table), or the size of the text: sixteen bytes at a time
// where SSE2 is there, which flags every control byte up to carriage return, `[ \ ] ^ _` and the
// backtick, and `! & * < ~`. The first `readable` bytes from text.data() on may be read (at
// least the text): blocks that run past the text's end are read whole and what they find there
// is ignored, so that only the last bytes of the memory are looked at one at a time.
inline std::uint32_t next_candidate(std::string_view text, std::size_t readable, std::uint32_t pos,
                                    const std::array<bool, 256>& special) {
    const auto size = static_cast<std::uint32_t>(text.size());
    const char* const data = text.data();
#if defined(__SSE2__)
    const __m128i controls = _mm_set1_epi8('\r');
    const __m128i brackets = _mm_set1_epi8('[');
    const __m128i bracket_span = _mm_set1_epi8('`' - '[');
    const __m128i bang = _mm_set1_epi8('!'), ampersand = _mm_set1_epi8('&'),
                  star = _mm_set1_epi8('*'), less = _mm_set1_epi8('<'), tilde = _mm_set1_epi8('~');
    // Blocks may start below `whole`: sixteen bytes from there lie within the readable memory.
    const std::size_t whole = std::min<std::size_t>(size, readable >= 16 ? readable - 15 : 0);
    while (pos < whole) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        // x <= k (unsigned) exactly when min(x, k) == x.
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, controls), block);
        const __m128i shifted = _mm_sub_epi8(block, brackets);
        const __m128i in_span = _mm_cmpeq_epi8(_mm_min_epu8(shifted, bracket_span), shifted);
        const __m128i singles = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, bang), _mm_cmpeq_epi8(block, ampersand)),
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, star), _mm_cmpeq_epi8(block, less)),
                         _mm_cmpeq_epi8(block, tilde)));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(low, in_span), singles));
        if (mask != 0) {
            const std::uint64_t found =
                std::uint64_t{pos} +
                static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(mask)));
            return static_cast<std::uint32_t>(std::min<std::uint64_t>(found, size));
        }
        pos += 16;
    }
#endif
    while (pos < size && !special[static_cast<unsigned char>(data[pos])]) {
        ++pos;
    }
    // The last block may have ended past the text.
    return std::min(pos, size);
}

// The first line feed at or after `pos`, or the size of the text: lines are short, so this
// scans in line rather than calling out to memchr. It looks at 64 bytes at once, which holds
// most lines whole: the loop then ends at its first turn whatever the line's length, where
// steps of 16 bytes end at a turn that varies from line to line and is mispredicted.
inline std::uint32_t find_line_feed(std::string_view text, std::uint32_t pos) {
    const auto size = static_cast<std::uint32_t>(text.size());
    const char* const data = text.data();
#if defined(__SSE2__)
    const __m128i line_feed = _mm_set1_epi8('\n');
    const auto feeds = [&](std::uint32_t at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        return static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, line_feed))));
    };
    while (size - pos >= 64) {
        const std::uint64_t mask =
            feeds(pos) | feeds(pos + 16) << 16 | feeds(pos + 32) << 32 | feeds(pos + 48) << 48;
        if (mask != 0) {
            return pos + static_cast<std::uint32_t>(__builtin_ctzll(mask));
        }
        pos += 64;
    }
    while (size - pos >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(block, line_feed));
        if (mask != 0) {
            return pos + static_cast<std::uint32_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
        pos += 16;
    }
#endif
    while (pos < size && data[pos] != '\n') {
        ++pos;
    }
    return pos;
}

}  // namespace tovra::platform::commonmark::detail
