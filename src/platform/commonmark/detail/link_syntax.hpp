#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovra::platform::commonmark::detail {

// Scanners for the parts of links and link reference definitions. Each reads `text` from `pos`
// and reports where the construct ends, or nothing when it is not there.

// A span of `text`: the raw (still escaped) content of a destination or title.
struct RawSpan {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

struct ScannedPart {
    std::uint32_t end = 0;  // first position after the construct
    RawSpan content;
};

// Deepest nesting of parentheses inside a bare destination.
inline constexpr int kMaxDestinationParentheses = 32;

// `[label]`: at most 999 characters, no unescaped brackets, not only whitespace. The content
// span excludes the brackets.
std::optional<ScannedPart> scan_link_label(std::string_view text, std::uint32_t pos);

// `<destination>` (no line endings, no unescaped `<` or `>`) or a bare destination (no spaces
// or control characters, balanced parentheses). A bare destination is never empty.
std::optional<ScannedPart> scan_link_destination(std::string_view text, std::uint32_t pos);

// `"title"`, `'title'` or `(title)`; may span lines. The content span excludes the quotes.
// `unclosed` is set when the scan failed because no closing quote follows.
std::optional<ScannedPart> scan_link_title(std::string_view text, std::uint32_t pos,
                                           bool* unclosed = nullptr);

// Skips spaces and tabs, then at most one line ending and the spaces and tabs after it.
std::uint32_t skip_spaces_and_one_line_ending(std::string_view text, std::uint32_t pos);

std::uint32_t skip_spaces_and_tabs(std::string_view text, std::uint32_t pos);

}  // namespace tovra::platform::commonmark::detail
