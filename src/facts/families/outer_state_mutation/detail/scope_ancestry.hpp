#pragma once

#include <cstdint>
#include <memory>

#include "facts/syntax/breadth.hpp"

namespace tovra::facts::families::outer_state_mutation::detail {

// For every node of a walk, the scope it lies in and the comprehensions between it and that
// scope, worked out in one pass from the parents (which come before their children), so that
// no question about a node walks up the nodes above it.
class ScopeAncestry {
  public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    explicit ScopeAncestry(const syntax::NodesWithParents& walk);

    // The nearest node above that is a scope: a definition, lambda or class, or the module (0).
    // kNone for the module itself.
    std::uint32_t scope(std::uint32_t node) const noexcept { return scope_[node]; }

    // The node itself or the node above it whose parent is its scope.
    std::uint32_t scope_child(std::uint32_t node) const noexcept { return scope_child_[node]; }

    // The nearest comprehension (or generator argument) above the node and below its scope;
    // kNone when there is none.
    std::uint32_t comprehension(std::uint32_t node) const noexcept {
        return comprehension_[node];
    }

    static bool is_scope(const syntax::ShapeNode& node) noexcept;
    static bool is_comprehension(const syntax::ShapeNode& node) noexcept;

  private:
    // Written node by node, never cleared first.
    std::unique_ptr<std::uint32_t[]> scope_;
    std::unique_ptr<std::uint32_t[]> scope_child_;
    std::unique_ptr<std::uint32_t[]> comprehension_;
};

}  // namespace tovra::facts::families::outer_state_mutation::detail
