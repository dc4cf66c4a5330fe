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

// Every keyword has a slot of its own in a table indexed by its length and the low five bits of
// its first and last characters, so a name is compared with one candidate at most.
constexpr std::size_t kShortestKeyword = 2;
constexpr std::size_t kLongestKeyword = 8;

constexpr std::size_t slot(std::size_t length, char first, char last) {
    return (length * 32 + (static_cast<unsigned char>(first) & 31)) * 32 +
           (static_cast<unsigned char>(last) & 31);
}

using KeywordTable = std::array<TokenKind, (kLongestKeyword + 1) * 32 * 32>;

constexpr KeywordTable make_table() {
    KeywordTable table{};
    table.fill(TokenKind::name);
    for (auto i = static_cast<std::size_t>(TokenKind::kw_false);
         i <= static_cast<std::size_t>(TokenKind::kw_yield); ++i) {
        const std::string_view text = kKinds[i].text;
        TokenKind& entry = table[slot(text.size(), text.front(), text.back())];
        if (entry != TokenKind::name) {
            throw "two keywords share a slot";  // not a constant expression: fails the build
        }
        entry = static_cast<TokenKind>(i);
    }
    return table;
}

inline constexpr KeywordTable kTable = make_table();

// The spelling of each keyword as the little-endian word its bytes load into (zero bytes past
// its end), so that a name is compared with one load and one comparison.
using KeywordWords = std::array<std::uint64_t, kKinds.size()>;

constexpr KeywordWords make_words() {
    KeywordWords words{};
    for (auto i = static_cast<std::size_t>(TokenKind::kw_false);
         i <= static_cast<std::size_t>(TokenKind::kw_yield); ++i) {
        const std::string_view text = kKinds[i].text;
        for (std::size_t k = 0; k < text.size(); ++k) {
            words[i] |= std::uint64_t{static_cast<unsigned char>(text[k])} << (8 * k);
        }
    }
    return words;
}

inline constexpr KeywordWords kWords = make_words();

}  // namespace keyword_table

// The kind of the ASCII name source[start, end): its hard keyword kind, or TokenKind::name.
inline TokenKind keyword_kind(std::string_view source, std::size_t start,
                              std::size_t end) noexcept {
    using namespace keyword_table;
    const std::size_t length = end - start;
    if (length < kShortestKeyword || length > kLongestKeyword) {
        return TokenKind::name;
    }
    const TokenKind kind = kTable[slot(length, source[start], source[end - 1])];
    if (kind == TokenKind::name) {
        return kind;
    }
    const auto index = static_cast<std::size_t>(kind);
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes from the name's start, those past its end masked off.
        if (source.size() - start >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, source.data() + start, 8);
            const std::uint64_t mask = length == 8 ? ~std::uint64_t{0}
                                                   : (std::uint64_t{1} << (8 * length)) - 1;
            return (word & mask) == kWords[index] ? kind : TokenKind::name;
        }
    }
    return kKinds[index].text == source.substr(start, length) ? kind : TokenKind::name;
}

// The same for a name in a text followed by at least eight bytes of padding: the name's first
// eight bytes are always there to load.
inline TokenKind padded_keyword_kind(const char* data, std::size_t start, std::size_t end) noexcept {
    using namespace keyword_table;
    const std::size_t length = end - start;
    if (length < kShortestKeyword || length > kLongestKeyword) {
        return TokenKind::name;
    }
    const TokenKind kind = kTable[slot(length, data[start], data[end - 1])];
    if (kind == TokenKind::name) {
        return kind;
    }
    const auto index = static_cast<std::size_t>(kind);
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + start, 8);
        const std::uint64_t mask =
            length == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length)) - 1;
        return (word & mask) == kWords[index] ? kind : TokenKind::name;
    }
    return kKinds[index].text == std::string_view(data + start, length) ? kind : TokenKind::name;
}

}  // namespace tovra::platform::python_syntax::detail
