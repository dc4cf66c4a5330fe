#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "facts/mapping/detail/input.hpp"
#include "facts/mapping/models.hpp"
#include "facts/syntax/types.hpp"

// Collectors over a node and everything below it, in the child order of Python's `ast`. Each
// walks with a work list, so chains thousands of links long cost no stack.
namespace tovra::facts::mapping::detail {

// The names bound below `start`: names assigned or deleted (any target, `for`, `with ... as`,
// comprehension and walrus targets), the names that imports bind (the `as` name, else the
// imported name up to its first dot, "*" for a star import) and the names of nested `def` and
// `class` statements, whose insides are not looked at; `lambda`s are not looked into. A `def`
// or `class` at `start` itself adds not its own name but what its body binds.
void collect_assigned_names(const syntax::ShapeNode& start, std::set<std::string>& names);

// The calls owned by `start`, in pre-order (an outer call before the calls in its called
// expression and arguments), each with the called expression and the line where the call starts.
// Nothing below a `def`, `class` or `lambda` is owned, `start` included.
void collect_owned_calls(const syntax::ShapeNode& start, Input& input,
                         std::vector<MappingCallRow>& calls);

// The attribute names assigned or deleted on the name `self` below `start` (`self.x = 1`,
// `del self.x`; not `self.x.y = 1`). Nothing below a `def`, `class` or `lambda` counts, `start`
// included.
void collect_self_attribute_targets(const syntax::ShapeNode& start, std::set<std::string>& names);

}  // namespace tovra::facts::mapping::detail
