#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "facts/positions/models.hpp"

namespace tovra::facts::positions {

// Turns byte offsets into lines and columns as LineIndex::locate does, each search starting from
// the line of the last offset: rows found in source order mostly stand on the same line or a few
// lines on, which a few steps reach; any other offset is found by a search of the lines on the
// side it lies.
class LineCursor {
  public:
    explicit LineCursor(const LineIndex& lines) noexcept
        : starts_(&lines.line_starts()), length_(lines.length()), line_(1) {}

    LinePosition locate(std::uint64_t offset) noexcept {
        const std::uint64_t at = std::min(offset, length_);
        const std::vector<std::uint64_t>& starts = *starts_;
        // line_ is 1-based: the line starts at starts[line_ - 1] and ends before starts[line_].
        if (at < starts[line_ - 1]) {
            line_ = static_cast<std::size_t>(
                std::upper_bound(starts.begin(),
                                 starts.begin() + static_cast<std::ptrdiff_t>(line_), at) -
                starts.begin());
        } else {
            for (int step = 0; step < 4 && line_ < starts.size() && starts[line_] <= at; ++step) {
                ++line_;
            }
            if (line_ < starts.size() && starts[line_] <= at) {
                line_ = static_cast<std::size_t>(
                    std::upper_bound(starts.begin() + static_cast<std::ptrdiff_t>(line_),
                                     starts.end(), at) -
                    starts.begin());
            }
        }
        return {saturated(line_), saturated(at - starts[line_ - 1])};
    }

  private:
    static std::uint32_t saturated(std::uint64_t value) noexcept {
        return static_cast<std::uint32_t>(
            std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
    }

    const std::vector<std::uint64_t>* starts_;
    std::uint64_t length_;
    std::size_t line_;
};

}  // namespace tovra::facts::positions
