#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/python_syntax/detail/token_kind_table.hpp"
#include "platform/python_syntax/token_types.hpp"

namespace tovra::platform::python_syntax::detail {
namespace keyword_table {

// A name of two to eight bytes is read as one little-endian word (zero bytes past its end); the
// top bits of that word times kMultiplier pick the one slot whose keyword it can be, and one
// comparison of the words decides. The multiplier was chosen so that no two keywords share a
// slot, which the construction of the table checks.
constexpr std::size_t kShortestKeyword = 2;
constexpr std::size_t kLongestKeyword = 8;
constexpr std::uint64_t kMultiplier = 0xf646e1f40a097c97;
constexpr int kSlotBits = 7;

constexpr std::size_t slot(std::uint64_t word) {
    return static_cast<std::size_t>((word * kMultiplier) >> (64 - kSlotBits));
}

// The spelling of a keyword as the word its bytes load into.
constexpr std::uint64_t word_of(std::string_view text) {
    std::uint64_t word = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        word |= std::uint64_t{static_cast<unsigned char>(text[k])} << (8 * k);
    }
    return word;
}

struct Slots {
    std::array<std::uint64_t, std::size_t{1} << kSlotBits> words{};  // 0: no keyword
    // Twice as long as `words`: the upper half, all TokenKind::name, is what a lookup that may not
    // take the slot's keyword reads instead (an index, no branch).
    std::array<TokenKind, std::size_t{2} << kSlotBits> kinds{};
};

constexpr Slots make_slots() {
    Slots slots{};
    slots.kinds.fill(TokenKind::name);
    for (auto i = static_cast<std::size_t>(TokenKind::kw_false);
         i <= static_cast<std::size_t>(TokenKind::kw_yield); ++i) {
        const std::uint64_t word = word_of(kKinds[i].text);
        const std::size_t at = slot(word);
        if (slots.words[at] != 0) {
            throw "two keywords share a slot";  // not a constant expression: fails the build
        }
        slots.words[at] = word;
        slots.kinds[at] = static_cast<TokenKind>(i);
    }
    return slots;
}

inline constexpr Slots kSlots = make_slots();

// The kind of the name whose first `length` bytes (two to eight) `word` holds, zero above them.
inline TokenKind kind_of_word(std::uint64_t word) noexcept {
    const std::size_t at = slot(word);
    return kSlots.words[at] == word ? kSlots.kinds[at] : TokenKind::name;
}

// The eight bytes at `data` with those from `length` on cleared (little-endian load).
inline std::uint64_t masked_word(const char* data, std::size_t length) noexcept {
    std::uint64_t word = 0;
    std::memcpy(&word, data, 8);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return length == 8 ? word : word & ((std::uint64_t{1} << (8 * length)) - 1);
}

}  // namespace keyword_table

// The kind of the ASCII name source[start, end): its hard keyword kind, or TokenKind::name.
inline TokenKind keyword_kind(std::string_view source, std::size_t start,
                              std::size_t end) noexcept {
    using namespace keyword_table;
    const std::size_t length = end - start;
    if (length < kShortestKeyword || length > kLongestKeyword) {
        return TokenKind::name;
    }
    if (source.size() - start >= 8) {
        return kind_of_word(masked_word(source.data() + start, length));
    }
    return kind_of_word(word_of(source.substr(start, length)));
}

// The same for a name in a text followed by at least eight bytes of padding: the name's first
// eight bytes are always there to load. No branch on the name: its first eight bytes (fewer when
// shorter) are looked up whatever its length, and a longer name never takes the keyword found.
// A name of one byte finds no keyword, as every keyword word has a second byte.
inline TokenKind padded_keyword_kind(const char* data, std::size_t start,
                                     std::size_t end) noexcept {
    using namespace keyword_table;
    const std::size_t length = end - start;  // at least 1
    std::uint64_t word = 0;
    std::memcpy(&word, data + start, 8);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    const std::size_t kept = length < kLongestKeyword ? length : kLongestKeyword;
    word &= ~std::uint64_t{0} >> (8 * (kLongestKeyword - kept));
    const std::size_t at = slot(word);
    const bool keyword = (kSlots.words[at] == word) & (length <= kLongestKeyword);
    return kSlots.kinds[at | (std::size_t{!keyword} << kSlotBits)];
}

}  // namespace tovra::platform::python_syntax::detail
