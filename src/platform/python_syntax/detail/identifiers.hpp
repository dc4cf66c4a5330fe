#pragma once

#include <string>
#include <string_view>

namespace tovra::platform::python_syntax::detail {

// Character classes of identifiers (Unicode XID_Start / XID_Continue; `_` starts identifiers too).
bool is_identifier_start(char32_t c) noexcept;
bool is_identifier_continue(char32_t c) noexcept;

// Whether the character shows as something visible (not a control, format or separator
// character); used to word the message about a character that cannot appear in code.
bool is_printable(char32_t c) noexcept;

// The NFKC normal form of UTF-8 text (the text unchanged if normalisation fails).
std::string nfkc_normalized(std::string_view text);

}  // namespace tovra::platform::python_syntax::detail
