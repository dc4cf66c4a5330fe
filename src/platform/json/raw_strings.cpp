/*
 * Finds a string's closing quote by jumping from quote to quote with memchr and counting the
 * backslashes before each.
 */
#include "platform/json/raw_strings.hpp"

#include <cstring>

namespace tovra::platform::json {

std::size_t closing_quote(std::string_view text, std::size_t inside, std::size_t from) {
    while (from < text.size()) {
        const void* found = std::memchr(text.data() + from, '"', text.size() - from);
        if (found == nullptr) {
            break;
        }
        const auto quote = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        std::size_t backslashes = 0;
        // Counting may go back past `from`, since a resumed scan can start right behind a
        // backslash.
        while (quote - backslashes > inside && text[quote - backslashes - 1] == '\\') {
            ++backslashes;
        }
        // Backslashes pair up: after two the quote closes, after three it is escaped.
        if (backslashes % 2 == 0) {
            return quote;
        }
        from = quote + 1;
    }
    return text.size();
}

}  // namespace tovra::platform::json
