#include "facts/syntax/breadth.hpp"

#include <utility>

#include "facts/syntax/children.hpp"

namespace tovra::facts::syntax {

// The collector's own list is the result and its own queue: the node at `next` is the front,
// each node's children are collected straight to the back.
std::vector<ShapeNode> breadth_first_from(const ShapeNode& node) {
    ChildCollector nodes;
    nodes.append(node);
    for (std::size_t next = 0; next < nodes.size(); ++next) {
        const ShapeNode front = nodes[next];  // a copy: collecting may move the list
        nodes.collect(front);
    }
    return nodes.take();
}

NodesWithParents breadth_first_with_parents(const python_syntax::Module& module) {
    return breadth_first_with_parents(ShapeNode(module));
}

// The same queue, with the parent of each node beside it.
NodesWithParents breadth_first_with_parents(const ShapeNode& root) {
    ChildCollector walk;
    walk.append(root);
    std::vector<std::uint32_t> parents{NodesWithParents::kNoParent};
    for (std::size_t next = 0; next < walk.size(); ++next) {
        const ShapeNode node = walk[next];  // a copy: collecting may move the list
        walk.collect(node);
        while (parents.size() < walk.size()) {
            parents.push_back(static_cast<std::uint32_t>(next));
        }
    }
    return {walk.take(), std::move(parents)};
}

}  // namespace tovra::facts::syntax
