/*
 * Fills the block table in one forward pass over the blocks and the line starts.
 */
#include "facts/positions/line_locator.hpp"

namespace tovra::facts::positions {

LineLocator::LineLocator(const LineIndex& lines)
    : starts_(lines.line_starts().data()),
      count_(lines.line_starts().size()),
      length_(lines.length()),
      first_lines_((length_ >> kBlockBits) + 1) {
    std::size_t line = 0;
    // `line` carries over between blocks because the starts ascend. With starts 0, 10, 70, block 1
    // begins at 64 and keeps index 1.
    for (std::size_t block = 0; block < first_lines_.size(); ++block) {
        const std::uint64_t first = static_cast<std::uint64_t>(block) << kBlockBits;
        while (line + 1 < count_ && starts_[line + 1] <= first) {
            ++line;
        }
        first_lines_[block] = static_cast<std::uint32_t>(line);
    }
}

}  // namespace tovra::facts::positions
