/*
 * Reads a glob pattern from left to right into tokens, stopping at the first problem. Classes are
 * read whole by read_class and stored aside, their token carrying just an index, while Groups
 * counts the open braces. Unbalanced braces end in an error, so the brace expansion can pair them
 * without checks.
 */
#include "platform/glob/pattern_tokens.hpp"

#include <optional>
#include <string>

#include "platform/text/utf8.hpp"

namespace tovra::platform::glob {
namespace {

using text::decode_code_point;

// Reads "[...]" starting after the "[" at `at`; on success `at` is past the closing "]".
std::optional<std::string> read_class(std::string_view pattern, std::size_t& at,
                                      CharacterClass& out) {
    if (at < pattern.size() && pattern[at] == '!') {
        out.negated = true;
        ++at;
    }
    bool first = true;
    while (at < pattern.size()) {
        // A "]" in first place, also after "!", is a member: "[]a]" holds "]" and "a", and "[]" is
        // unclosed. A class that is read successfully thus has at least one range.
        if (pattern[at] == ']' && !first) {
            ++at;
            return std::nullopt;
        }
        first = false;
        const auto start = decode_code_point(pattern, at);
        at += start.length;
        // A "-" right before "]" is left for the next round as a member, so "[a-]" holds "a" and
        // "-".
        const bool range = at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']';
        if (!range) {
            out.ranges.emplace_back(start.value, start.value);
            continue;
        }
        const auto end = decode_code_point(pattern, at + 1);
        // Equal ends pass as a range of one. Here `at` is on the "-", so the quoted text starts
        // one code point back: "[z-a]" reports 'z-a'.
        if (end.value < start.value) {
            return "invalid range '" +
                   std::string(pattern.substr(at - start.length, start.length + 1 + end.length)) +
                   "' in character class";
        }
        at += 1 + end.length;
        out.ranges.emplace_back(start.value, end.value);
    }
    return "unclosed character class; missing ']'";
}

// Tracks brace nesting while tokens are read.
class Groups {
  public:
    std::optional<std::string> open() {
        // Counts before comparing: 32 nested groups pass and the 33rd is refused.
        if (++depth_ > kMaxGroupDepth) {
            return "alternative groups nested too deeply";
        }
        return std::nullopt;
    }
    std::optional<std::string> close() {
        // Tested before the decrement, as the unsigned depth would wrap below zero.
        if (depth_ == 0) {
            return "unopened alternative group; unexpected '}'";
        }
        --depth_;
        return std::nullopt;
    }
    bool inside() const { return depth_ > 0; }

  private:
    std::size_t depth_ = 0;
};

}  // namespace

GlobError glob_error(std::string_view pattern, std::string_view reason) {
    return GlobError{"invalid glob '" + std::string(pattern) + "': " + std::string(reason)};
}

result::Result<TokenizedPattern, GlobError> tokenize_pattern(std::string_view pattern) {
    TokenizedPattern out;
    Groups groups;
    std::optional<std::string> problem;
    for (std::size_t at = 0; at < pattern.size() && !problem;) {
        const char c = pattern[at];
        if (c == '[') {
            ++at;
            CharacterClass members;
            problem = read_class(pattern, at, members);
            // Taken before the push, so it is the position the class is about to get. After a
            // failed read the incomplete class is stored too, but the problem discards the whole
            // result.
            const auto index = static_cast<std::uint32_t>(out.classes.size());
            out.classes.push_back(std::move(members));
            out.tokens.push_back(Token{TokenKind::character_class, 0, index});
            continue;
        }
        TokenKind kind = TokenKind::literal;
        if (c == '?') {
            kind = TokenKind::any_one;
        } else if (c == '*') {
            kind = TokenKind::star;
        } else if (c == '/') {
            kind = TokenKind::separator;
        } else if (c == '{') {
            kind = TokenKind::group_open;
            problem = groups.open();
        } else if (c == '}') {
            kind = TokenKind::group_close;
            problem = groups.close();
        } else if (c == ',' && groups.inside()) {
            // Outside braces a comma stays a literal, as in "a,b".
            kind = TokenKind::group_next;
        }
        if (kind != TokenKind::literal) {
            out.tokens.push_back(Token{kind});
            ++at;
            continue;
        }
        const auto decoded = decode_code_point(pattern, at);
        out.tokens.push_back(Token{TokenKind::literal, decoded.value});
        at += decoded.length;
    }
    // An earlier problem takes precedence: "{[a" reports the unclosed class, not the brace.
    if (!problem && groups.inside()) {
        problem = "unclosed alternative group; missing '}'";
    }
    if (problem) {
        return result::failure(glob_error(pattern, *problem));
    }
    return out;
}

}  // namespace tovra::platform::glob
