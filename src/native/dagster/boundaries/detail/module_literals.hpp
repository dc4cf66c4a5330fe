#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tovra::native::dagster::boundaries::detail {

// The text between a pair of quotes, and where its opening quote stands.
struct QuotedText {
    std::string_view text;
    std::uint32_t line = 1;    // 1-based, saturating
    std::uint32_t column = 0;  // bytes after the line's start, saturating
};

// Every quoted text of the source, read byte by byte without tokenizing: a single or a double
// quote opens a text that ends at the next quote of the same kind, a backslash inside takes the
// next byte along, and a text left open runs to the end of the source. A triple quote therefore
// reads as an empty text, the content and another empty text, and quotes inside comments open
// texts too.
std::vector<QuotedText> quoted_texts(std::string_view source);

// Whether the text names a module below the package: it starts with the package and a dot, and
// every dot-separated segment of it is non-empty and made of ASCII letters, digits and "_".
bool valid_project_module_literal(std::string_view text, std::string_view prefix) noexcept;

}  // namespace tovra::native::dagster::boundaries::detail
