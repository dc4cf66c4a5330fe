#pragma once

#include <array>
#include <cstddef>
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

}  // namespace keyword_table

// The kind of an ASCII name: its hard keyword kind, or TokenKind::name.
inline TokenKind keyword_kind(std::string_view name) noexcept {
    using namespace keyword_table;
    if (name.size() < kShortestKeyword || name.size() > kLongestKeyword) {
        return TokenKind::name;
    }
    const TokenKind kind = kTable[slot(name.size(), name.front(), name.back())];
    if (kind != TokenKind::name && kKinds[static_cast<std::size_t>(kind)].text == name) {
        return kind;
    }
    return TokenKind::name;
}

}  // namespace tovra::platform::python_syntax::detail
