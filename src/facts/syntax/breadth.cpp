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
    // Libraries hold about one node for every nine bytes of source: room for one in six, so
    // that the lists rarely grow.
    const std::size_t bytes = module.body.empty() ? 0 : module.body.back()->range.end;
    return breadth_first_with_parents(ShapeNode(module), bytes / 6 + 64);
}

// The same queue, with the parent of each node beside it.
NodesWithParents breadth_first_with_parents(const ShapeNode& root, std::size_t expected) {
    ChildCollector walk;
    walk.reserve(expected);
    walk.append(root);
    std::vector<std::uint32_t> parents;
    parents.reserve(expected);
    parents.push_back(NodesWithParents::kNoParent);
    for (std::size_t next = 0; next < walk.size(); ++next) {
        const ShapeNode node = walk[next];  // a copy: collecting may move the list
        walk.collect(node);
        parents.resize(walk.size(), static_cast<std::uint32_t>(next));
    }
    return {walk.take(), std::move(parents)};
}

}  // namespace tovra::facts::syntax
