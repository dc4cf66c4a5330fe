#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tovra::native::rules::naming::detail {

// The characters of a bracket expression: its members, its inclusive ranges and whether it is
// negated. Two degenerate classes exist besides: one that matches any one character and one
// that matches nothing.
struct CharacterClass {
    enum class Kind : unsigned char { listed, any, none };
    Kind kind = Kind::listed;
    std::u32string members;
    std::vector<std::pair<char32_t, char32_t>> ranges;
    bool negated = false;

    bool matches(char32_t c) const;
};

// One element of a compiled glob.
struct GlobToken {
    enum class Kind : unsigned char { star, any_one, literal, character_class };
    Kind kind = Kind::literal;
    char32_t literal = 0;
    CharacterClass character_class;
};

// The class of the text between the brackets of one bracket expression.
CharacterClass character_class(std::u32string_view text);

// The tokens of a pattern, runs of stars folded into one.
std::vector<GlobToken> glob_tokens(std::u32string_view pattern);

}  // namespace tovra::native::rules::naming::detail
