#include "native/rules/naming/fnmatchcase.hpp"

#include <string>
#include <vector>

#include "native/rules/naming/detail/glob_tokens.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::native::rules::naming {
namespace {

using detail::GlobToken;

std::u32string scalar_values(std::string_view text) {
    std::u32string values;
    values.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = platform::text::decode_code_point(text, at);
        values.push_back(decoded.value);
        at += decoded.length;
    }
    return values;
}

// Whether the token matches the character by itself (a star matches any run, tested apart).
bool matches_one(const GlobToken& token, char32_t c) {
    switch (token.kind) {
        case GlobToken::Kind::any_one:
            return true;
        case GlobToken::Kind::literal:
            return token.literal == c;
        case GlobToken::Kind::character_class:
            return token.character_class.matches(c);
        case GlobToken::Kind::star:
            break;
    }
    return false;
}

}  // namespace

bool fnmatchcase(std::string_view name, std::string_view pattern) {
    const std::u32string text = scalar_values(name);
    const std::vector<GlobToken> tokens = detail::glob_tokens(scalar_values(pattern));
    // matched[i]: the tokens so far match the first i characters of the name.
    std::vector<char> matched(text.size() + 1, 0);
    matched[0] = 1;
    std::vector<char> next(text.size() + 1, 0);
    for (const GlobToken& token : tokens) {
        if (token.kind == GlobToken::Kind::star) {
            next[0] = matched[0];
            for (std::size_t i = 1; i <= text.size(); ++i) {
                next[i] = static_cast<char>(matched[i] || next[i - 1]);
            }
        } else {
            next[0] = 0;
            for (std::size_t i = 1; i <= text.size(); ++i) {
                next[i] = static_cast<char>(matched[i - 1] && matches_one(token, text[i - 1]));
            }
        }
        matched.swap(next);
    }
    return matched[text.size()] != 0;
}

}  // namespace tovra::native::rules::naming
