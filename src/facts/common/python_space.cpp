/*
 * Trims whitespace from both ends of UTF-8 text by whole code points, forward and then backward,
 * testing each decoded value against a fixed set. The result is a view into the caller's text and
 * copies nothing.
 */
#include "facts/common/python_space.hpp"

#include "platform/text/utf8.hpp"

namespace tovra::facts::common {

namespace text = platform::text;

bool is_python_space(char32_t c) noexcept {
    if (c <= 0x20) {
        return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
    }
    switch (c) {
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view strip_python_space(std::string_view text) noexcept {
    std::size_t start = 0;
    while (start < text.size()) {
        const text::DecodedCodePoint first = text::decode_code_point(text, start);
        if (!is_python_space(first.value)) {
            break;
        }
        start += first.length;
    }
    std::size_t end = text.size();
    // Bounded by `start`: when the text is all whitespace, the first loop has consumed it and the
    // result is an empty view.
    while (end > start) {
        const std::size_t last = text::previous_code_point_start(text, end);
        if (!is_python_space(text::decode_code_point(text, last).value)) {
            break;
        }
        end = last;
    }
    return text.substr(start, end - start);
}

}  // namespace tovra::facts::common
