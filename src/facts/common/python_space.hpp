#pragma once

#include <string_view>

// Small tests on the wording of source text.
namespace tovra::facts::common {

// Whether Python's `str.strip()` removes the character by default: Unicode White_Space and the
// four information separators U+001C to U+001F.
bool is_python_space(char32_t c) noexcept;

// The UTF-8 text without Python whitespace at either end, as `str.strip()` leaves it.
std::string_view strip_python_space(std::string_view text) noexcept;

}  // namespace tovra::facts::common
