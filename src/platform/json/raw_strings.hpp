#pragma once

#include <cstddef>
#include <string_view>

namespace tovra::platform::json {

// Where a string of raw JSON text closes: the first quote at or after `from` that an even number
// of backslashes precedes, the backslashes counted back no further than `inside`, the first byte
// behind the string's opening quote (`from` is at or after it). The text's size when it ends
// first. Only the quotes and the backslashes are looked at: whether the string is valid is the
// reader's to say.
std::size_t closing_quote(std::string_view text, std::size_t inside, std::size_t from);

inline std::size_t closing_quote(std::string_view text, std::size_t inside) {
    return closing_quote(text, inside, inside);
}

}  // namespace tovra::platform::json
