#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovra::platform::text {

// One code point read from UTF-8 text and the number of bytes it took.
struct DecodedCodePoint {
    char32_t value;
    std::size_t length;
};

// Values above the last code point stand for bytes that do not start a valid UTF-8 sequence:
// such a byte decodes alone to kUndecodableByte + the byte, so it equals only itself.
inline constexpr char32_t kUndecodableByte = 0x110000;

// The code point that starts at `at` (which must be inside `text`). Overlong forms, surrogates
// and values above U+10FFFF are not valid sequences.
DecodedCodePoint decode_code_point(std::string_view text, std::size_t at);

// Whether the whole text is valid UTF-8 in that sense.
bool is_valid_utf8(std::string_view text);

// The offset at which the code point that ends just before `at` starts (`at` > 0), as
// `decode_code_point` reads the text from its start: an undecodable byte stands alone.
std::size_t previous_code_point_start(std::string_view text, std::size_t at);

// True at the start or end of the text and at any byte that is not a continuation byte.
bool is_code_point_boundary(std::string_view text, std::size_t at);

// The bytes as UTF-8 text for display and storage: valid sequences are kept, and every maximal
// ill-formed part of a sequence (a stray continuation byte, a byte that cannot lead, a sequence
// cut short, an overlong form, a surrogate, a value above U+10FFFF) becomes one U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Appends the UTF-8 form of a code point (at most U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace tovra::platform::text
