#include "platform/python_syntax/detail/keywords.hpp"

namespace tovra::platform::python_syntax::detail {

TokenKind keyword_kind(std::string_view name) noexcept {
    // Every hard keyword has 2 to 8 characters; the first kind and the last one bound the range.
    if (name.size() < 2 || name.size() > 8) {
        return TokenKind::name;
    }
    const char first = name[0];
    if (!((first >= 'a' && first <= 'y') || first == 'F' || first == 'N' || first == 'T')) {
        return TokenKind::name;
    }
    for (auto i = static_cast<int>(TokenKind::kw_false); i <= static_cast<int>(TokenKind::kw_yield);
         ++i) {
        const auto kind = static_cast<TokenKind>(i);
        const std::string_view text = token_kind_text(kind);
        if (text.size() == name.size() && text[0] == first && text == name) {
            return kind;
        }
    }
    return TokenKind::name;
}

}  // namespace tovra::platform::python_syntax::detail
