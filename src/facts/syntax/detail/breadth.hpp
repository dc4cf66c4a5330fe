#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "facts/syntax/types.hpp"

namespace tovra::facts::syntax::detail {

// `node` and every node below it, breadth first (the order of Python's `ast.walk`).
std::vector<ShapeNode> breadth_first_from(const ShapeNode& node);

// Every node of the module breadth first, starting with the module node, and for each node the
// position of its parent in the same list (none for the module node).
struct NodesWithParents {
    std::vector<ShapeNode> nodes;
    std::vector<std::optional<std::size_t>> parents;
};
NodesWithParents breadth_first_with_parents(const python_syntax::Module& module);

}  // namespace tovra::facts::syntax::detail
