#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tovra::platform::commonmark::detail {

// The code point of the UTF-8 character that starts at `pos` / ends just before `pos`. A byte
// that does not begin a valid sequence reads as U+FFFD; the edges of the text read as a line
// ending (whitespace), as the flanking rules want.
char32_t code_point_at(std::string_view text, std::size_t pos);
char32_t code_point_before(std::string_view text, std::size_t pos);

// Unicode whitespace: the Zs category plus tab, line feed, form feed and carriage return.
bool is_unicode_whitespace(char32_t c);

// Unicode punctuation: the P (punctuation) and S (symbol) general categories.
bool is_unicode_punctuation(char32_t c);

// Appends the UTF-8 encoding of `c` (U+FFFD for surrogates and values past U+10FFFF).
void append_utf8(std::string& out, char32_t c);

// Full Unicode case folding, for comparing link labels. Invalid UTF-8 folds as U+FFFD.
std::string fold_case(std::string_view text);

}  // namespace tovra::platform::commonmark::detail
