#pragma once

#include <cstddef>
#include <vector>

namespace tovra::memory::graph::detail {

// A directed graph over the nodes 0 to n-1: the nodes each node has arcs to.
using Adjacency = std::vector<std::vector<std::size_t>>;

// The strongly connected components with two or more nodes: the groups of nodes that each
// reach all others of their group along arcs. A node with an arc to itself alone forms none.
// Each group lists its nodes in ascending order; the groups come in the order of their
// smallest nodes. Linear in the size of the graph and free of recursion, so any depth of chain
// is safe.
std::vector<std::vector<std::size_t>> cycles(const Adjacency& arcs);

}  // namespace tovra::memory::graph::detail
