#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tovra::platform::glob {

enum class TokenKind : std::uint8_t {
    literal,          // one code point, matched exactly
    any_one,          // "?": one code point other than "/"
    star,             // "*": any run of code points without "/"
    character_class,  // "[...]": one code point of the class (never "/")
    separator,        // "/"
    group_open,       // "{"
    group_next,       // "," inside braces
    group_close,      // "}"
};

struct Token {
    TokenKind kind;
    char32_t code_point = 0;        // literal
    std::uint32_t class_index = 0;  // character_class: index into the pattern's classes
};

// The members of "[...]" as inclusive code point ranges (a single member is a range of one).
struct CharacterClass {
    std::vector<std::pair<char32_t, char32_t>> ranges;
    bool negated = false;
};

// A pattern split into tokens; braces are still tokens here.
struct TokenizedPattern {
    std::vector<Token> tokens;
    std::vector<CharacterClass> classes;
};

// One path component of a brace-free pattern: "**" alone, or tokens without separators where
// stars stand alone.
struct Component {
    bool globstar = false;
    std::vector<Token> tokens;
};

// One brace-free form of the pattern, as its components.
struct Alternative {
    std::vector<Component> components;
    bool has_globstar = false;
};

}  // namespace tovra::platform::glob
