/*
 * Builds a slug in one pass over the code points, holding each separator back until another
 * alphanumeric follows.
 */
#include "memory/markdown/detail/slug.hpp"

#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::memory::markdown::detail {

namespace unicode = platform::text;

std::string slug(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    bool separator_pending = false;
    for (std::size_t at = 0; at < text.size();) {
        const unicode::DecodedCodePoint character = unicode::decode_code_point(text, at);
        at += character.length;
        const char32_t c = character.value;
        if (unicode::is_alphanumeric(c)) {
            // Writing the hyphen this late merges runs of separators and drops those at either
            // end: "_a - b_" gives "a-b".
            if (separator_pending && !result.empty()) {
                result.push_back('-');
            }
            unicode::append_lower_case(result, c);
            separator_pending = false;
        } else if (c == U'_' || c == U'-' || unicode::is_white_space(c)) {
            // Other characters leave the flag as it is, so "a &b" still gives "a-b".
            separator_pending = true;
        }
    }
    return result;
}

}  // namespace tovra::memory::markdown::detail
