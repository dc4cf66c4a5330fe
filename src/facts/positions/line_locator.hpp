#pragma once

#include <cstdint>
#include <vector>

#include "facts/positions/models.hpp"

namespace tovra::facts::positions {

// Finds the line of an offset as LineIndex::locate does, with the same results, without a search:
// for each block of 64 bytes it keeps the line that holds the block's first byte, and steps from
// there over the few lines that start inside the block. Worth its making when a source has many
// offsets to locate; it reads the line index, which must outlive it.
class LineLocator {
  public:
    explicit LineLocator(const LineIndex& lines);

    LinePosition locate(std::uint64_t offset) const noexcept {
        const std::uint64_t clamped = offset < length_ ? offset : length_;
        std::size_t line = first_lines_[clamped >> kBlockBits];
        while (line + 1 < count_ && starts_[line + 1] <= clamped) {
            ++line;
        }
        return {capped(line + 1), capped(clamped - starts_[line])};
    }

  private:
    static constexpr unsigned kBlockBits = 6;

    static std::uint32_t capped(std::uint64_t value) noexcept {
        return value < UINT32_MAX ? static_cast<std::uint32_t>(value) : UINT32_MAX;
    }

    const std::uint64_t* starts_;
    std::size_t count_;
    std::uint64_t length_;
    // Per block, the place in the line starts of the last start at or before the block's first
    // byte.
    std::vector<std::uint32_t> first_lines_;
};

}  // namespace tovra::facts::positions
