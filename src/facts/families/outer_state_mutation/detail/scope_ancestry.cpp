#include "facts/families/outer_state_mutation/detail/scope_ancestry.hpp"

#include <cstddef>

namespace tovra::facts::families::outer_state_mutation::detail {

namespace ps = platform::python_syntax;
using syntax::ShapeKind;
using syntax::ShapeNode;

bool ScopeAncestry::is_scope(const ShapeNode& node) noexcept {
    switch (node.kind()) {
        case ShapeKind::module:
            return true;
        case ShapeKind::statement:
            return node.statement().is<ps::FunctionDef>() || node.statement().is<ps::ClassDef>();
        case ShapeKind::expression:
            return node.expression().is<ps::Lambda>();
        default:
            return false;
    }
}

bool ScopeAncestry::is_comprehension(const ShapeNode& node) noexcept {
    if (node.kind() == ShapeKind::generator_argument) {
        return true;
    }
    if (node.kind() != ShapeKind::expression) {
        return false;
    }
    switch (node.expression().kind) {
        case ps::ExpressionKind::ListComp:
        case ps::ExpressionKind::SetComp:
        case ps::ExpressionKind::DictComp:
        case ps::ExpressionKind::GeneratorExp:
            return true;
        default:
            return false;
    }
}

ScopeAncestry::ScopeAncestry(const syntax::NodesWithParents& walk)
    : scope_(new std::uint32_t[walk.nodes.size()]),
      scope_child_(new std::uint32_t[walk.nodes.size()]),
      comprehension_(new std::uint32_t[walk.nodes.size()]) {
    // A byte per node: read and written once per node, a byte costs less than a bit.
    const std::unique_ptr<std::uint8_t[]> scopes(new std::uint8_t[walk.nodes.size()]);
    for (std::size_t i = 0; i < walk.nodes.size(); ++i) {
        scopes[i] = is_scope(walk.nodes[i]) ? 1 : 0;
        const std::uint32_t parent = walk.parents[i];
        if (parent == syntax::NodesWithParents::kNoParent) {
            scope_[i] = kNone;
            scope_child_[i] = kNone;
            comprehension_[i] = kNone;
            continue;
        }
        if (scopes[parent] != 0) {
            scope_[i] = parent;
            scope_child_[i] = static_cast<std::uint32_t>(i);
            comprehension_[i] = kNone;
            continue;
        }
        scope_[i] = scope_[parent];
        scope_child_[i] = scope_child_[parent];
        comprehension_[i] =
            is_comprehension(walk.nodes[parent]) ? parent : comprehension_[parent];
    }
}

}  // namespace tovra::facts::families::outer_state_mutation::detail
