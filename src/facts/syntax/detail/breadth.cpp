#include "facts/syntax/detail/breadth.hpp"

#include "facts/syntax/detail/children.hpp"

namespace tovra::facts::syntax::detail {

// The result list is its own queue: the node at `next` is the front, children go to the back.
std::vector<ShapeNode> breadth_first_from(const ShapeNode& node) {
    std::vector<ShapeNode> nodes{node};
    ChildCollector children;
    for (std::size_t next = 0; next < nodes.size(); ++next) {
        children.clear();
        children.collect(nodes[next]);
        nodes.insert(nodes.end(), children.begin(), children.end());
    }
    return nodes;
}

NodesWithParents breadth_first_with_parents(const python_syntax::Module& module) {
    NodesWithParents result;
    result.nodes.emplace_back(module);
    result.parents.emplace_back(std::nullopt);
    ChildCollector children;
    for (std::size_t next = 0; next < result.nodes.size(); ++next) {
        children.clear();
        children.collect(result.nodes[next]);
        result.nodes.insert(result.nodes.end(), children.begin(), children.end());
        result.parents.insert(result.parents.end(), children.size(), next);
    }
    return result;
}

}  // namespace tovra::facts::syntax::detail
