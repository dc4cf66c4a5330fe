#include "native/rules/naming/detail/glob_tokens.hpp"

#include <algorithm>

namespace tovra::native::rules::naming::detail {
namespace {

using Chunks = std::vector<std::u32string>;

// The text split at its range hyphens. The first hyphen is looked for after the first member
// (after `!x` in a negated class); the two characters after a range hyphen always start the
// next chunk. A hyphen that ends the text is a member of the last chunk.
Chunks range_chunks(std::u32string_view text) {
    if (text.find(U'-') == std::u32string_view::npos) {
        return {std::u32string(text)};
    }
    Chunks chunks;
    std::size_t start = 0;
    std::size_t search = text.starts_with(U'!') ? 2 : 1;
    while (search < text.size()) {
        const std::size_t hyphen = text.find(U'-', search);
        if (hyphen == std::u32string_view::npos) {
            break;
        }
        chunks.emplace_back(text.substr(start, hyphen - start));
        start = hyphen + 1;
        search = hyphen + 3;
    }
    if (start < text.size()) {
        chunks.emplace_back(text.substr(start));
    } else {
        chunks.back().push_back(U'-');
    }
    return chunks;
}

// Removes the ranges whose ends come in reverse order, together with their two ends, from the
// last range to the first.
void drop_reversed_ranges(Chunks& chunks) {
    for (std::size_t k = chunks.size() - 1; k > 0; --k) {
        if (!chunks[k - 1].empty() && chunks[k - 1].back() > chunks[k].front()) {
            chunks[k - 1].pop_back();
            chunks[k - 1].append(chunks[k], 1);
            chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }
}

bool is_lone_negation(const Chunks& chunks) {
    return chunks.size() == 1 && chunks[0] == U"!";
}

bool is_empty(const Chunks& chunks) {
    return chunks.size() == 1 && chunks[0].empty();
}

}  // namespace

bool CharacterClass::matches(char32_t c) const {
    switch (kind) {
        case Kind::any:
            return true;
        case Kind::none:
            return false;
        case Kind::listed:
            break;
    }
    const bool member = members.find(c) != std::u32string::npos ||
                        std::any_of(ranges.begin(), ranges.end(), [c](const auto& range) {
                            return range.first <= c && c <= range.second;
                        });
    return member != negated;
}

CharacterClass character_class(std::u32string_view text) {
    Chunks chunks = range_chunks(text);
    drop_reversed_ranges(chunks);
    CharacterClass result;
    if (is_empty(chunks)) {
        result.kind = CharacterClass::Kind::none;
        return result;
    }
    if (is_lone_negation(chunks)) {
        result.kind = CharacterClass::Kind::any;
        return result;
    }
    if (chunks[0].starts_with(U'!')) {
        result.negated = true;
        chunks[0].erase(0, 1);
    }
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        result.members += chunks[k];
        if (k > 0 && !chunks[k - 1].empty() && !chunks[k].empty()) {
            result.ranges.emplace_back(chunks[k - 1].back(), chunks[k].front());
        }
    }
    return result;
}

namespace {

// The offset of the `]` that closes a bracket expression opened at `open`, or npos when the
// expression is never closed. A `]` right after the bracket (or after `[!`) is a member.
std::size_t closing_bracket(std::u32string_view pattern, std::size_t open) {
    std::size_t at = open + 1;
    if (at < pattern.size() && pattern[at] == U'!') {
        ++at;
    }
    if (at < pattern.size() && pattern[at] == U']') {
        ++at;
    }
    return pattern.find(U']', at);
}

GlobToken token_of(GlobToken::Kind kind) {
    GlobToken token;
    token.kind = kind;
    return token;
}

}  // namespace

std::vector<GlobToken> glob_tokens(std::u32string_view pattern) {
    std::vector<GlobToken> tokens;
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char32_t c = pattern[at];
        if (c == U'*') {
            if (tokens.empty() || tokens.back().kind != GlobToken::Kind::star) {
                tokens.push_back(token_of(GlobToken::Kind::star));
            }
            continue;
        }
        if (c == U'?') {
            tokens.push_back(token_of(GlobToken::Kind::any_one));
            continue;
        }
        if (c == U'[') {
            const std::size_t close = closing_bracket(pattern, at);
            if (close != std::u32string_view::npos) {
                GlobToken token = token_of(GlobToken::Kind::character_class);
                token.character_class = character_class(pattern.substr(at + 1, close - at - 1));
                tokens.push_back(std::move(token));
                at = close;
                continue;
            }
        }
        GlobToken token = token_of(GlobToken::Kind::literal);
        token.literal = c;
        tokens.push_back(std::move(token));
    }
    return tokens;
}

}  // namespace tovra::native::rules::naming::detail
