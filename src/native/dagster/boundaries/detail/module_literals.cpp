/*
 * Turns byte offsets in a source into line and column numbers, and tests whether a quoted text is
 * a dotted module name below a given package. The position tracker only moves forward, so callers
 * must ask for offsets in increasing order, as the quote scanner delivers them.
 */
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

}  // namespace

void LinePositions::advance_to(std::size_t offset) noexcept {
    const char* const data = source_.data();
    while (offset_ < offset) {
        const void* found = std::memchr(data + offset_, '\n', offset - offset_);
        if (found == nullptr) {
            offset_ = offset;
            break;
        }
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        ++breaks_;
        line_start_ = at + 1;
        offset_ = at + 1;
    }
}

std::uint32_t LinePositions::line() const noexcept { return saturated(breaks_ + 1); }

std::uint32_t LinePositions::column() const noexcept { return saturated(offset_ - line_start_); }

// The texts are views into the source, which must outlive the result.
std::vector<QuotedText> quoted_texts(std::string_view source) {
    std::vector<QuotedText> texts;
    LinePositions lines(source);
    for_each_quoted_text(source, [&](std::string_view text, std::size_t open) {
        lines.advance_to(open);
        texts.push_back(QuotedText{text, lines.line(), lines.column()});
    });
    return texts;
}

bool valid_project_module_literal(std::string_view text, std::string_view prefix) noexcept {
    // The size test comes first and keeps the index of the dot in range.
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
    // Rejects a trailing dot: `pkg.` leaves the last segment empty.
    return segment_length != 0;
}

}  // namespace tovra::native::dagster::boundaries::detail
