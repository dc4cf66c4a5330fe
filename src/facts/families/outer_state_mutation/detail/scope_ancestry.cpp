/*
 * Finds the scope and the nearest comprehension of a node by climbing its parent links, and
 * remembers the answer for each node on the way. `ensure` collects the unanswered nodes going up,
 * then has `fill` answer them from the top down, since `fill` may read the answer of the parent.
 * The two static tests decide where a climb stops and which nodes count as comprehensions.
 */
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

// The answers start uninitialised and only the flags are zeroed, so an answer may be read only
// once its flag is set.
ScopeAncestry::ScopeAncestry(const syntax::NodesWithParents& walk)
    : walk_(walk),
      answers_(new Answer[walk.nodes.size()]),
      answered_(new std::uint8_t[walk.nodes.size()]()) {}

const ScopeAncestry::Answer& ScopeAncestry::ensure(std::uint32_t node) {
    if (answered_[node] == 0) {
        climb_.clear();
        for (std::uint32_t at = node;;) {
            // The node is taken before its parent is tested, so a node that is itself a scope gets
            // the scope around it.
            climb_.push_back(at);
            const std::uint32_t parent = walk_.parents[at];
            if (parent == syntax::NodesWithParents::kNoParent || answered_[parent] != 0 ||
                is_scope(walk_.nodes[parent])) {
                break;
            }
            at = parent;
        }
        for (auto at = climb_.rbegin(); at != climb_.rend(); ++at) {
            fill(*at);
        }
    }
    return answers_[node];
}

void ScopeAncestry::fill(std::uint32_t node) {
    const std::uint32_t parent = walk_.parents[node];
    if (parent == syntax::NodesWithParents::kNoParent) {
        answers_[node] = {kNone, kNone, kNone};
    } else if (is_scope(walk_.nodes[parent])) {
        answers_[node] = {parent, node, kNone};
    } else {
        const Answer& above = answers_[parent];
        // The parent wins as the nearer comprehension. A comprehension gets the one above itself,
        // not itself, so callers can step outwards from one to the next.
        answers_[node] = {above.scope, above.scope_child,
                          is_comprehension(walk_.nodes[parent]) ? parent : above.comprehension};
    }
    answered_[node] = 1;
}

}  // namespace tovra::facts::families::outer_state_mutation::detail
