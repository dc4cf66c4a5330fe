#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "facts/syntax/types.hpp"

namespace tovra::facts::syntax {

// `node` and every node below it, breadth first (the order of Python's `ast.walk`).
std::vector<ShapeNode> breadth_first_from(const ShapeNode& node);

// Every node of the module breadth first, starting with the module node, and for each node the
// position of its parent in the same list (kNoParent for the module node). Positions fit in 32
// bits: a source is below 4 GiB and holds fewer nodes than bytes.
struct NodesWithParents {
    static constexpr std::uint32_t kNoParent = UINT32_MAX;

    std::vector<ShapeNode> nodes;
    std::vector<std::uint32_t> parents;
};
NodesWithParents breadth_first_with_parents(const python_syntax::Module& module);

// The same from any node: `root` first, with no parent; room is made for `expected` nodes first.
NodesWithParents breadth_first_with_parents(const ShapeNode& root, std::size_t expected = 16);

// The same from the node at `position` of a walk made already, taken from that walk: equal to
// breadth_first_with_parents(walk.nodes[position]). Below a node, the nodes of each depth stand
// together in a breadth-first walk, and parents never go down along it: each depth is one run of
// the walk, found by two searches of the parent list, and copied.
NodesWithParents breadth_first_below(const NodesWithParents& walk, std::uint32_t position);

}  // namespace tovra::facts::syntax
