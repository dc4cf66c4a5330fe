#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "facts/syntax/breadth.hpp"

namespace tovra::facts::families::outer_state_mutation::detail {

// For a node of a walk, the scope it lies in and the comprehensions between it and that scope.
// Worked out only for the nodes asked about and the nodes between them and their scope, each
// once: a question climbs to the nearest node already answered (or to the scope) and answers
// every node on the way down, so deep chains of nodes stay linear and nodes no question reaches
// cost nothing.
class ScopeAncestry {
  public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    explicit ScopeAncestry(const syntax::NodesWithParents& walk);

    // The nearest node above that is a scope: a definition, lambda or class, or the module (0).
    // kNone for the module itself.
    std::uint32_t scope(std::uint32_t node) { return ensure(node).scope; }

    // The node itself or the node above it whose parent is its scope.
    std::uint32_t scope_child(std::uint32_t node) { return ensure(node).scope_child; }

    // The nearest comprehension (or generator argument) above the node and below its scope;
    // kNone when there is none.
    std::uint32_t comprehension(std::uint32_t node) { return ensure(node).comprehension; }

    static bool is_scope(const syntax::ShapeNode& node) noexcept;
    static bool is_comprehension(const syntax::ShapeNode& node) noexcept;

  private:
    struct Answer {
        std::uint32_t scope;
        std::uint32_t scope_child;
        std::uint32_t comprehension;
    };

    const Answer& ensure(std::uint32_t node);
    // Answers the node, whose parent is none, a scope or already answered.
    void fill(std::uint32_t node);

    const syntax::NodesWithParents& walk_;
    // Written only for the nodes answered; a byte per node tells which (read once per node on a
    // climb, a byte costs less than a bit).
    std::unique_ptr<Answer[]> answers_;
    std::unique_ptr<std::uint8_t[]> answered_;
    std::vector<std::uint32_t> climb_;
};

}  // namespace tovra::facts::families::outer_state_mutation::detail
