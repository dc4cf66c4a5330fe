/*
 * Flags a byte range as hidden; an end past the text is clamped, and an empty, reversed or
 * out-of-range span changes nothing.
 */
#include "memory/markdown/detail/dialect/mask.hpp"

#include <algorithm>

namespace tovra::memory::markdown::detail::dialect {

void Mask::hide(std::size_t start, std::size_t end) {
    end = std::min(end, hidden_.size());
    if (start < end) {
        std::fill(hidden_.begin() + static_cast<std::ptrdiff_t>(start),
                  hidden_.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{1});
    }
}

}  // namespace tovra::memory::markdown::detail::dialect
