#include "facts/syntax/breadth.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "facts/syntax/children.hpp"

namespace tovra::facts::syntax {

// The collector's own list is the result and its own queue: the node at `next` is the front,
// each node's children are collected straight to the back.
std::vector<ShapeNode> breadth_first_from(const ShapeNode& node) {
    ChildCollector nodes;
    nodes.append(node);
    for (std::size_t next = 0; next < nodes.size(); ++next) {
        const ShapeNode front = nodes[next];  // a copy: collecting may move the list
        if (!ChildCollector::is_leaf(front)) {
            nodes.collect(front);
        }
    }
    return nodes.take();
}

NodesWithParents breadth_first_with_parents(const python_syntax::Module& module) {
    // Libraries hold about one node for every nine bytes of source: room for one in six, so
    // that the lists rarely grow.
    const std::size_t bytes = module.body.empty() ? 0 : module.body.back()->range.end;
    return breadth_first_with_parents(ShapeNode(module), bytes / 6 + 64);
}

// The same queue, with the parent of each node beside it: the children of each node follow those
// of the node before it, so the parents are written as runs, in room kept as wide as the walk's.
// Names and literals, the most common nodes, have no children to collect.
NodesWithParents breadth_first_with_parents(const ShapeNode& root, std::size_t expected) {
    ChildCollector walk;
    walk.reserve(expected);
    walk.append(root);
    std::vector<std::uint32_t> parents(std::max<std::size_t>(expected, 1));
    parents[0] = NodesWithParents::kNoParent;
    for (std::size_t next = 0; next < walk.size(); ++next) {
        const ShapeNode node = walk[next];  // a copy: collecting may move the list
        if (ChildCollector::is_leaf(node)) {
            continue;
        }
        const std::size_t before = walk.size();
        walk.collect(node);
        const std::size_t after = walk.size();
        if (after > parents.size()) [[unlikely]] {
            parents.resize(std::max(after, 2 * parents.size()));
        }
        std::fill(parents.begin() + static_cast<std::ptrdiff_t>(before),
                  parents.begin() + static_cast<std::ptrdiff_t>(after),
                  static_cast<std::uint32_t>(next));
    }
    parents.resize(walk.size());
    return {walk.take(), std::move(parents)};
}

NodesWithParents breadth_first_below(const NodesWithParents& walk, std::uint32_t position) {
    NodesWithParents below;
    below.nodes.push_back(walk.nodes[position]);
    below.parents.push_back(NodesWithParents::kNoParent);
    // The run of the walk at the current depth, and where it starts in `below`.
    std::size_t first = position;
    std::size_t last = position + 1;
    std::size_t start = 0;
    const auto parents = walk.parents.begin();
    const auto end = walk.parents.end();
    while (first < last) {
        // The children of the run come after it, and their parents stand in it.
        const auto from = std::lower_bound(parents + static_cast<std::ptrdiff_t>(last), end,
                                           static_cast<std::uint32_t>(first));
        const auto to = std::lower_bound(from, end, static_cast<std::uint32_t>(last));
        const auto child_first = static_cast<std::size_t>(from - parents);
        const auto child_last = static_cast<std::size_t>(to - parents);
        const std::size_t child_start = below.nodes.size();
        below.nodes.insert(below.nodes.end(),
                           walk.nodes.begin() + static_cast<std::ptrdiff_t>(child_first),
                           walk.nodes.begin() + static_cast<std::ptrdiff_t>(child_last));
        for (std::size_t child = child_first; child < child_last; ++child) {
            below.parents.push_back(
                static_cast<std::uint32_t>(start + walk.parents[child] - first));
        }
        first = child_first;
        last = child_last;
        start = child_start;
    }
    return below;
}

}  // namespace tovra::facts::syntax
