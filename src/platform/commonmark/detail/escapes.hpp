#pragma once

#include <string>
#include <string_view>

namespace tovra::platform::commonmark::detail {

// Resolves backslash escapes of ASCII punctuation and character references, as link
// destinations, titles and info strings need. Writes into `out` and returns true when the text
// changed; returns false (leaving `out` alone) when `text` is already its own value.
bool unescape(std::string_view text, std::string& out);

}  // namespace tovra::platform::commonmark::detail
