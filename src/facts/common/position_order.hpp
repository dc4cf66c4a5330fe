#pragma once

#include <vector>

#include "facts/positions/models.hpp"

namespace tovra::facts::common {

// Ascending by line, then column, without duplicates.
void sort_positions(std::vector<positions::LinePosition>& positions);

}  // namespace tovra::facts::common
