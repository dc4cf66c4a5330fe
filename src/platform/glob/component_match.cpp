#include "platform/glob/component_match.hpp"

#include <algorithm>

#include "platform/text/utf8.hpp"

namespace tovra::platform::glob {
namespace {

bool in_class(const CharacterClass& members, char32_t c) {
    const bool member =
        std::any_of(members.ranges.begin(), members.ranges.end(),
                    [c](const auto& range) { return range.first <= c && c <= range.second; });
    return member != members.negated;
}

// Whether one single-character token accepts the code point.
bool accepts(const Token& token, const std::vector<CharacterClass>& classes, char32_t c) {
    switch (token.kind) {
        case TokenKind::literal:
            return token.code_point == c;
        case TokenKind::any_one:
            return true;
        case TokenKind::character_class:
            return in_class(classes[token.class_index], c);
        default:
            return false;
    }
}

}  // namespace

bool matches_component(const std::vector<Token>& tokens, const std::vector<CharacterClass>& classes,
                       std::string_view text) {
    // Greedy matching that, on a mismatch, lets the most recent star take one more character.
    // Earlier stars never need to be revisited: the most recent one can absorb any text they
    // could.
    std::size_t token = 0;
    std::size_t at = 0;
    std::size_t star_token = tokens.size();  // none yet
    std::size_t star_at = 0;
    while (at < text.size()) {
        if (token < tokens.size() && tokens[token].kind == TokenKind::star) {
            star_token = token++;
            star_at = at;
            continue;
        }
        const auto decoded = text::decode_code_point(text, at);
        if (token < tokens.size() && accepts(tokens[token], classes, decoded.value)) {
            ++token;
            at += decoded.length;
            continue;
        }
        if (star_token == tokens.size()) {
            return false;
        }
        token = star_token + 1;
        star_at += text::decode_code_point(text, star_at).length;
        at = star_at;
    }
    while (token < tokens.size() && tokens[token].kind == TokenKind::star) {
        ++token;
    }
    return token == tokens.size();
}

}  // namespace tovra::platform::glob
