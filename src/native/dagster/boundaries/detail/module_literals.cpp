#include "native/dagster/boundaries/detail/module_literals.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace tovra::native::dagster::boundaries::detail {
namespace {

constexpr std::uint32_t kSaturated = std::numeric_limits<std::uint32_t>::max();

std::uint32_t saturated(std::size_t value) noexcept {
    return value >= kSaturated ? kSaturated : static_cast<std::uint32_t>(value);
}

bool is_segment_byte(char byte) noexcept {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9') || byte == '_';
}

// Counts the line breaks of the source as the scan passes them, so that every position costs
// nothing extra.
class LineCounter {
  public:
    // Takes in the bytes up to (not including) `offset`.
    void advance_to(std::string_view source, std::size_t offset) noexcept {
        for (; passed_ < offset; ++passed_) {
            if (source[passed_] == '\n') {
                ++breaks_;
                line_start_ = passed_ + 1;
            }
        }
    }
    std::uint32_t line() const noexcept { return saturated(breaks_ + 1); }
    std::uint32_t column(std::size_t offset) const noexcept {
        return saturated(offset - line_start_);
    }

  private:
    std::size_t passed_ = 0;
    std::size_t breaks_ = 0;
    std::size_t line_start_ = 0;
};

}  // namespace

std::vector<QuotedText> quoted_texts(std::string_view source) {
    std::vector<QuotedText> texts;
    LineCounter lines;
    std::size_t at = 0;
    const std::size_t size = source.size();
    while (at < size) {
        const std::size_t open = source.find_first_of("'\"", at);
        if (open == std::string_view::npos) {
            break;
        }
        const char quote = source[open];
        std::size_t end = open + 1;
        while (end < size && source[end] != quote) {
            end += source[end] == '\\' ? 2 : 1;
        }
        end = std::min(end, size);  // a backslash as the last byte takes nothing along
        lines.advance_to(source, open);
        texts.push_back(
            QuotedText{source.substr(open + 1, end - open - 1), lines.line(), lines.column(open)});
        at = end + 1;
    }
    return texts;
}

bool valid_project_module_literal(std::string_view text, std::string_view prefix) noexcept {
    if (text.size() <= prefix.size() || !text.starts_with(prefix) || text[prefix.size()] != '.') {
        return false;
    }
    std::size_t segment_length = 0;
    for (const char byte : text) {
        if (byte == '.') {
            if (segment_length == 0) {
                return false;
            }
            segment_length = 0;
        } else if (is_segment_byte(byte)) {
            ++segment_length;
        } else {
            return false;
        }
    }
    return segment_length != 0;
}

}  // namespace tovra::native::dagster::boundaries::detail
