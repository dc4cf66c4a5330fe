#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace tovra::native::dagster::loader::detail {

// The module.function names a project exempts from the loader walk.
using ApprovedBoundaries = std::unordered_set<std::string>;

// Reads the option's text, a JSON array of strings, into the set (duplicates collapse). Anything
// else is refused: the answer is then a description of what was expected and where reading
// failed (line and column, both from 1), and the set is left as it was.
std::optional<std::string> read_approved_boundaries(std::string_view text,
                                                    ApprovedBoundaries& approved);

}  // namespace tovra::native::dagster::loader::detail
