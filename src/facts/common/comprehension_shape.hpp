#pragma once

#include "facts/syntax/types.hpp"

namespace tovra::facts::common {

// A comprehension with more than one `for` clause, or (`comprehension_below`) with another
// comprehension anywhere below it.
bool is_complex_comprehension(const syntax::ShapeNode& node, bool comprehension_below);

// A comprehension with an `if` condition in any of its clauses.
bool has_condition(const syntax::ShapeNode& node);

}  // namespace tovra::facts::common
