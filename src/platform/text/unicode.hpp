#pragma once

#include <string>
#include <string_view>

namespace tovra::platform::text {

// Character properties as the Unicode Character Database defines them. Values that are not code
// points (such as the undecodable bytes of `decode_code_point`) have none of them.
bool is_alphabetic(char32_t c);   // Alphabetic
bool is_numeric(char32_t c);      // general category Nd, Nl or No
bool is_white_space(char32_t c);  // White_Space
bool is_uppercase(char32_t c);    // Uppercase (Lu and Other_Uppercase)
bool is_lowercase(char32_t c);    // Lowercase (Ll and Other_Lowercase)
inline bool is_alphanumeric(char32_t c) {
    return is_alphabetic(c) || is_numeric(c);
}
// Whether the character shows as itself in a message: not a control, format, private-use,
// surrogate or unassigned character, not a line or paragraph separator, and no space other than
// U+0020.
bool is_printable(char32_t c);
// Grapheme_Extend: a mark that joins the character before it (a combining accent, for example).
bool extends_grapheme(char32_t c);
// The characters of a Python identifier: XID_Start or "_" first, XID_Continue after.
bool is_identifier_start(char32_t c);
bool is_identifier_continue(char32_t c);

// Appends the full lower-case mapping of one code point, without context (capital sigma gives
// the medial form); it may be several code points. A value that is not a code point is dropped.
void append_lower_case(std::string& out, char32_t c);

// The full lower-case mapping of UTF-8 text, context included (a capital sigma that ends a word
// becomes the final form), as in the root locale. Text that is not valid UTF-8 is returned as
// it is.
std::string lower_case(std::string_view text);

// The text without White_Space characters at its start, its end, or both.
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
inline std::string_view trim(std::string_view text) {
    return trim_end(trim_start(text));
}

}  // namespace tovra::platform::text
