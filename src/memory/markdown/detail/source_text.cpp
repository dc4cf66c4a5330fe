/*
 * Copies a byte range out of a text, giving the empty string for a range that is empty, reversed
 * or past the end.
 */
#include "memory/markdown/detail/source_text.hpp"

#include "platform/text/utf8.hpp"

namespace tovra::memory::markdown::detail {

std::string source_text(std::string_view text, const SourceRange& range) {
    const auto start = static_cast<std::size_t>(range.start_byte);
    const auto end = static_cast<std::size_t>(range.end_byte);
    // The size tests come first, so the boundary checks get offsets within the text.
    if (end <= start || end > text.size() || !platform::text::is_code_point_boundary(text, start) ||
        !platform::text::is_code_point_boundary(text, end)) {
        return {};
    }
    return std::string(text.substr(start, end - start));
}

}  // namespace tovra::memory::markdown::detail
