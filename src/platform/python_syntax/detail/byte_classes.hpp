#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovra::platform::python_syntax::detail {

// Tables of the bytes at which a scanning loop must stop and look closer. Non-ASCII bytes and NUL
// stop every loop, so that each of them is checked (UTF-8 form, refused NUL) exactly once.
using ByteTable = std::array<bool, 256>;

constexpr ByteTable stop_table(std::string_view stops) {
    ByteTable table{};
    table[0] = true;
    for (int byte = 0x80; byte < 0x100; ++byte) {
        table[static_cast<std::size_t>(byte)] = true;
    }
    for (const char c : stops) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}

// The first position at or after `at` whose byte stops a scan: NUL, a non-ASCII byte or one of
// `Stops`, which `table` (made by stop_table) lists too; the size of the text when there is none.
// Sixteen bytes at a time where SSE2 is there.
template <char... Stops>
std::size_t next_stop(std::string_view text, std::size_t at, const ByteTable& table) noexcept {
    const char* const data = text.data();
    const std::size_t size = text.size();
#if defined(__SSE2__)
    while (size - at >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        __m128i hits = _mm_cmpeq_epi8(block, _mm_setzero_si128());
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(Stops)))), ...);
        // The top bit of each byte marks the non-ASCII ones.
        const auto stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(hits, block)));
        if (stops != 0) {
            return at + static_cast<std::size_t>(__builtin_ctz(stops));
        }
        at += 16;
    }
#endif
    while (at < size && !table[static_cast<unsigned char>(data[at])]) {
        ++at;
    }
    return at;
}

// Comments run to the end of the line.
inline constexpr ByteTable kCommentStops = stop_table("\n\r");
inline std::size_t next_comment_stop(std::string_view text, std::size_t at) noexcept {
    return next_stop<'\n', '\r'>(text, at, kCommentStops);
}
// Plain string literals: the literal's own quote, escapes and carriage returns, and line feeds
// unless it is triple-quoted (the other quote and, in a docstring, the end of each line need no
// stop).
inline constexpr ByteTable kSingleQuoteStops = stop_table("'\\\n\r");
inline constexpr ByteTable kDoubleQuoteStops = stop_table("\"\\\n\r");
inline constexpr ByteTable kTripleSingleQuoteStops = stop_table("'\\\r");
inline constexpr ByteTable kTripleDoubleQuoteStops = stop_table("\"\\\r");
inline std::size_t next_string_stop(std::string_view text, std::size_t at, char quote,
                                    bool triple) noexcept {
    if (quote == '"') {
        return triple ? next_stop<'"', '\\', '\r'>(text, at, kTripleDoubleQuoteStops)
                      : next_stop<'"', '\\', '\n', '\r'>(text, at, kDoubleQuoteStops);
    }
    return triple ? next_stop<'\'', '\\', '\r'>(text, at, kTripleSingleQuoteStops)
                  : next_stop<'\'', '\\', '\n', '\r'>(text, at, kSingleQuoteStops);
}
// Text of f-strings and of format specs: also the braces of replacement fields.
inline constexpr ByteTable kFStringStops = stop_table("'\"\\\n\r{}");
inline std::size_t next_fstring_stop(std::string_view text, std::size_t at) noexcept {
    return next_stop<'\'', '"', '\\', '\n', '\r', '{', '}'>(text, at, kFStringStops);
}

// ASCII letters, digits and the underscore.
constexpr ByteTable identifier_table() {
    ByteTable table{};
    for (int c = 0; c < 0x80; ++c) {
        table[static_cast<std::size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                             (c >= '0' && c <= '9') || c == '_';
    }
    return table;
}
inline constexpr ByteTable kAsciiIdentifierChars = identifier_table();

inline bool is_ascii_identifier_char(unsigned char c) noexcept {
    return kAsciiIdentifierChars[c];
}

#if defined(__SSE2__)
// One bit for each of the sixteen bytes at `data` that is not an ASCII letter, digit or underscore.
inline unsigned non_identifier_bytes(const char* data) noexcept {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
    // x lies in [low, low + span) exactly when x - low + 0x80, read as a signed byte, is below
    // span - 0x80: the shift moves the range to the bottom of the signed bytes, where one signed
    // comparison bounds it. Setting the case bit maps the capitals onto the small letters and
    // nothing else onto them.
    const __m128i letter = _mm_cmpgt_epi8(
        _mm_set1_epi8(static_cast<char>(26 - 0x80)),
        _mm_add_epi8(_mm_or_si128(block, _mm_set1_epi8(0x20)),
                     _mm_set1_epi8(static_cast<char>(0x80 - 'a'))));
    const __m128i digit =
        _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(10 - 0x80)),
                       _mm_add_epi8(block, _mm_set1_epi8(static_cast<char>(0x80 - '0'))));
    const __m128i word = _mm_or_si128(_mm_or_si128(letter, digit),
                                      _mm_cmpeq_epi8(block, _mm_set1_epi8('_')));
    return static_cast<unsigned>(_mm_movemask_epi8(word)) ^ 0xFFFFu;
}
#endif

// The first position at or after `at` whose byte is not an ASCII letter, digit or underscore (the
// size of the text when there is none): sixteen bytes at a time where SSE2 is there.
inline std::size_t ascii_identifier_end(std::string_view text, std::size_t at) noexcept {
    const char* const data = text.data();
    const std::size_t size = text.size();
#if defined(__SSE2__)
    while (size - at >= 16) {
        if (const unsigned others = non_identifier_bytes(data + at); others != 0) {
            return at + static_cast<std::size_t>(__builtin_ctz(others));
        }
        at += 16;
    }
#endif
    while (at < size && kAsciiIdentifierChars[static_cast<unsigned char>(data[at])]) {
        ++at;
    }
    return at;
}

// The same in a text followed by at least sixteen zero bytes, which end every name: no check of
// where the text ends.
inline std::size_t padded_ascii_identifier_end(const char* data, std::size_t at) noexcept {
#if defined(__SSE2__)
    for (;;) {
        if (const unsigned others = non_identifier_bytes(data + at); others != 0) {
            return at + static_cast<std::size_t>(__builtin_ctz(others));
        }
        at += 16;
    }
#else
    while (kAsciiIdentifierChars[static_cast<unsigned char>(data[at])]) {
        ++at;
    }
    return at;
#endif
}

// The first position at or after `at` whose byte is not a space (the size of the text when there
// is none): sixteen bytes at a time where SSE2 is there.
inline std::size_t space_run_end(std::string_view text, std::size_t at) noexcept {
    const char* const data = text.data();
    const std::size_t size = text.size();
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    while (size - at >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const auto others =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, space))) ^ 0xFFFFu;
        if (others != 0) {
            return at + static_cast<std::size_t>(__builtin_ctz(others));
        }
        at += 16;
    }
#endif
    while (at < size && data[at] == ' ') {
        ++at;
    }
    return at;
}

}  // namespace tovra::platform::python_syntax::detail
