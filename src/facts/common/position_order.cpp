/*
 * Orders positions by packing each into one 64-bit key, sorting and deduplicating the keys, then
 * unpacking them into the caller's vector.
 */
#include "facts/common/position_order.hpp"

#include <algorithm>
#include <cstdint>

namespace tovra::facts::common {

void sort_positions(std::vector<positions::LinePosition>& positions) {
    if (positions.size() < 2) {
        return;
    }
    // Sorted as one number each, the line above the column.
    std::vector<std::uint64_t> keys;
    keys.reserve(positions.size());
    for (const positions::LinePosition& position : positions) {
        keys.push_back(std::uint64_t{position.line} << 32 | position.column);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    positions.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        positions[i] = {static_cast<std::uint32_t>(keys[i] >> 32),
                        static_cast<std::uint32_t>(keys[i])};
    }
}

}  // namespace tovra::facts::common
