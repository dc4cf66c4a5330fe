#pragma once

#include <cstdint>
#include <string_view>

#include "platform/python_syntax/token_types.hpp"

namespace tovra::platform::python_syntax {

// One significant token: its kind, flags, and byte range [start, end) in the source.
struct Token {
    TokenKind kind = TokenKind::end_marker;
    TokenFlags flags = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;

    bool has(TokenFlags flag) const noexcept { return (flags & flag) != 0; }
    std::string_view text(std::string_view source) const noexcept {
        return source.substr(start, end - start);
    }
};

// One comment: from its `#` to the end of its line, the line break excluded.
struct CommentToken {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// A construct inside an f-string or t-string that is valid only from Python 3.12 on: the rule it
// breaks, the start of the f-string it belongs to (its prefix), and where the break is.
struct LegacyFStringBreak {
    LegacyFStringRule rule = LegacyFStringRule::quote_reused;
    std::uint32_t fstring_start = 0;
    std::uint32_t offset = 0;
};

}  // namespace tovra::platform::python_syntax
