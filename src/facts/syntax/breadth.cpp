#include "facts/syntax/breadth.hpp"

#include "facts/syntax/children.hpp"

namespace tovra::facts::syntax {

// The result list is its own queue: the node at `next` is the front, children go to the back.
std::vector<ShapeNode> breadth_first_from(const ShapeNode& node) {
    std::vector<ShapeNode> nodes{node};
    ChildCollector children;
    for (std::size_t next = 0; next < nodes.size(); ++next) {
        children.clear();
        children.collect(nodes[next]);
        // One at a time: a node has few children, too few for a range insert to pay.
        for (const ShapeNode& child : children) {
            nodes.push_back(child);
        }
    }
    return nodes;
}

NodesWithParents breadth_first_with_parents(const python_syntax::Module& module) {
    return breadth_first_with_parents(ShapeNode(module));
}

NodesWithParents breadth_first_with_parents(const ShapeNode& root) {
    NodesWithParents result;
    result.nodes.push_back(root);
    result.parents.push_back(NodesWithParents::kNoParent);
    ChildCollector children;
    for (std::size_t next = 0; next < result.nodes.size(); ++next) {
        children.clear();
        children.collect(result.nodes[next]);
        for (const ShapeNode& child : children) {
            result.nodes.push_back(child);
            result.parents.push_back(static_cast<std::uint32_t>(next));
        }
    }
    return result;
}

}  // namespace tovra::facts::syntax
