#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tovra::facts::positions::detail {

// The byte offsets at which the lines of `source` start: 0, then one past every line feed. Only a
// line feed ends a line; a carriage return is an ordinary byte.
std::vector<std::uint64_t> line_start_offsets(std::string_view source);

}  // namespace tovra::facts::positions::detail
