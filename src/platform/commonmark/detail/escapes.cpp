/*
 * Replaces backslash escapes and character references in a single pass from left to right. What a
 * replacement yields is not read again, so `\&amp;` gives `&amp;` and not `&`.
 */
#include "platform/commonmark/detail/escapes.hpp"

#include <algorithm>

#include "platform/commonmark/detail/characters.hpp"
#include "platform/commonmark/detail/entities.hpp"

namespace tovra::platform::commonmark::detail {

bool unescape(std::string_view text, std::string& out) {
    if (std::none_of(text.begin(), text.end(), [](char c) { return c == '\\' || c == '&'; })) {
        return false;
    }
    out.clear();
    // Shared by the numeric references of the text: each result is appended to out before the next
    // call can overwrite it.
    std::string reference_buffer;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        // A backslash at the end or before any other character falls through to the last branch
        // and is kept.
        if (c == '\\' && pos + 1 < text.size() && is_ascii_punctuation(text[pos + 1])) {
            out.push_back(text[pos + 1]);
            pos += 2;
        } else if (c == '&') {
            if (const auto reference =
                    read_character_reference(text.substr(pos), reference_buffer)) {
                out.append(reference->text);
                pos += reference->length;
            } else {
                out.push_back(c);
                ++pos;
            }
        } else {
            out.push_back(c);
            ++pos;
        }
    }
    return true;
}

}  // namespace tovra::platform::commonmark::detail
