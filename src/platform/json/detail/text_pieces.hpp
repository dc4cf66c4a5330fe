#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovra::platform::json::detail {

// Decodes `raw`, the inside of a JSON string up to (not including) its closing quote, and
// appends the text to `out`. The raw text is cut into pieces of about `piece_bytes` bytes, only
// where no escape sequence (surrogate pairs included) and no UTF-8 sequence is cut, and the pieces
// are decoded side by side on the worker pool; joined in order they give exactly what decoding it
// at once gives. Answers false when any piece holds a quote, a control byte, an invalid escape or
// lone surrogate, or bytes that are not UTF-8; `out` is then left unchanged.
// With `canonical`, also tells there whether the raw text is exactly what `write_string` writes for
// the decoded one.
bool decode_text(std::string_view raw, std::size_t piece_bytes, std::string& out,
                 bool* canonical = nullptr);

}  // namespace tovra::platform::json::detail
