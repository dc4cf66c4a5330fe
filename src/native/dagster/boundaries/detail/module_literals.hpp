#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace tovra::native::dagster::boundaries::detail {

// The text between a pair of quotes, and where its opening quote stands.
struct QuotedText {
    std::string_view text;
    std::uint32_t line = 1;    // 1-based, saturating
    std::uint32_t column = 0;  // bytes after the line's start, saturating
};

// The line and column of offsets into a source, asked for in increasing order: each byte is
// looked at once however many offsets are asked for.
class LinePositions {
  public:
    explicit LinePositions(std::string_view source) noexcept : source_(source) {}

    // Moves to `offset` (not before the last one asked for); then line() and column() tell where
    // it stands.
    void advance_to(std::size_t offset) noexcept;
    std::uint32_t line() const noexcept;
    std::uint32_t column() const noexcept;

  private:
    std::string_view source_;
    std::size_t offset_ = 0;
    std::size_t breaks_ = 0;
    std::size_t line_start_ = 0;
};

// Calls `visit(text, open)` for every quoted text of the source in order, `open` the offset of
// its opening quote. The source is read byte by byte without tokenizing: a single or a double
// quote opens a text that ends at the next quote of the same kind, a backslash inside takes the
// next byte along, and a text left open runs to the end of the source. A triple quote therefore
// reads as an empty text, the content and another empty text, and quotes inside comments open
// texts too.
template <class Visit>
void for_each_quoted_text(std::string_view source, Visit&& visit) {
    const char* const data = source.data();
    const std::size_t size = source.size();
    // The next single and double quote at or after `at`, found by memchr and kept until passed.
    const auto next = [&](char quote, std::size_t from) -> std::size_t {
        const void* found = from < size ? std::memchr(data + from, quote, size - from) : nullptr;
        return found == nullptr ? size : static_cast<const char*>(found) - data;
    };
    std::size_t next_single = next('\'', 0);
    std::size_t next_double = next('"', 0);
    std::size_t at = 0;
    while (at < size) {
        if (next_single < at) {
            next_single = next('\'', at);
        }
        if (next_double < at) {
            next_double = next('"', at);
        }
        const std::size_t open = next_single < next_double ? next_single : next_double;
        if (open >= size) {
            break;
        }
        const char quote = data[open];
        // The closing quote: the first one of the kind after the opening one that does not stand
        // after an odd run of backslashes (each backslash of a pair takes the next one along).
        std::size_t end = open + 1;
        while (true) {
            end = next(quote, end);
            if (end >= size) {
                break;
            }
            std::size_t slashes = 0;
            while (end - slashes > open + 1 && data[end - slashes - 1] == '\\') {
                ++slashes;
            }
            if (slashes % 2 == 0) {
                break;
            }
            ++end;
        }
        visit(source.substr(open + 1, end - open - 1), open);
        at = end + 1;
    }
}

// Every quoted text of the source with its position, as for_each_quoted_text reads them.
std::vector<QuotedText> quoted_texts(std::string_view source);

// Whether the text names a module below the package: it starts with the package and a dot, and
// every dot-separated segment of it is non-empty and made of ASCII letters, digits and "_".
bool valid_project_module_literal(std::string_view text, std::string_view prefix) noexcept;

}  // namespace tovra::native::dagster::boundaries::detail
