#pragma once

#include <vector>

#include "facts/positions/models.hpp"

namespace tovra::facts::families::outer_state_mutation {

// The outer-state mutation family of a module: where functions and lambdas change state that
// lives outside them, one located range per place.
using OuterStateMutationRows = std::vector<positions::SourceRangeRow>;

}  // namespace tovra::facts::families::outer_state_mutation
