/*
 * Gathers the conditional nodes of a module from the position lists kept by the table of
 * definitions, giving each a role, then sorts them into walk order. Comprehensions are then
 * settled in two passes: one marks those with another comprehension below them, the other asks
 * is_complex_comprehension about the rest. is_test_conditional reads the role and that settled
 * flag, so it expects nodes that conditional_nodes has returned.
 */
#include "facts/families/control_flow/detail/candidates.hpp"

#include <algorithm>
#include <span>

#include "facts/families/control_flow/detail/comprehensions.hpp"

namespace tovra::facts::families::control_flow::detail {
namespace {

namespace ps = platform::python_syntax;
using syntax::NodesWithParents;

void add_all(std::vector<ConditionalNode>& nodes, std::span<const std::uint32_t> positions,
             ConditionalRole role) {
    for (const std::uint32_t position : positions) {
        nodes.push_back({position, role});
    }
}

// Marks each comprehension with another one below it: every comprehension marks the nearest
// comprehension above it, which then marks its own, and so on up. Ancestors come before their
// nodes in the walk, so the climb stops below the first comprehension.
void mark_comprehensions_below(const NodesWithParents& walk, std::vector<ConditionalNode>& nodes) {
    std::vector<std::uint32_t> positions;  // of the comprehensions, ascending
    std::vector<std::uint32_t> places;     // their places in `nodes`
    for (std::uint32_t place = 0; place < nodes.size(); ++place) {
        if (nodes[place].role == ConditionalRole::comprehension) {
            positions.push_back(nodes[place].position);
            places.push_back(place);
        }
    }
    // Nesting takes two comprehensions; leaving here also keeps front() off an empty list.
    if (positions.size() < 2) {
        return;
    }
    const std::uint32_t first = positions.front();
    // With comprehensions at 4, 9 and 15, each inside the one before, 9 climbs to 4 and marks it,
    // then 15 marks 9 and stops there. An ancestor's position is smaller than its node's, so the
    // search covers just the entries before `inner`.
    for (std::size_t inner = 1; inner < positions.size(); ++inner) {
        for (std::uint32_t above = walk.parents[positions[inner]];
             above != NodesWithParents::kNoParent && above >= first; above = walk.parents[above]) {
            const auto found = std::lower_bound(positions.begin(), positions.begin() + inner, above);
            if (found != positions.begin() + inner && *found == above) {
                nodes[places[found - positions.begin()]].complex = true;
                break;
            }
        }
    }
}

}  // namespace

std::vector<ConditionalNode> conditional_nodes(const NodesWithParents& walk,
                                               const common::EnclosingDefinitions& definitions) {
    using Role = ConditionalRole;
    std::vector<ConditionalNode> nodes;
    add_all(nodes, definitions.positions_of(ps::StatementKind::If), Role::branch);
    add_all(nodes, definitions.positions_of(ps::StatementKind::Match), Role::branch);
    add_all(nodes, definitions.elif_positions(), Role::branch);
    add_all(nodes, definitions.positions_of(ps::ExpressionKind::IfExp), Role::branch);
    add_all(nodes, definitions.positions_of(ps::StatementKind::While), Role::loop);
    // A clause without an `if` decides nothing, so it gets no entry.
    for (const std::uint32_t position : definitions.comprehension_clause_positions()) {
        if (!walk.nodes[position].comprehension().ifs.empty()) {
            nodes.push_back({position, Role::clause});
        }
    }
    for (const ps::ExpressionKind kind :
         {ps::ExpressionKind::ListComp, ps::ExpressionKind::SetComp, ps::ExpressionKind::DictComp,
          ps::ExpressionKind::GeneratorExp}) {
        add_all(nodes, definitions.positions_of(kind), Role::comprehension);
    }
    add_all(nodes, definitions.generator_argument_positions(), Role::comprehension);
    // The lists were appended role by role. The marking below relies on ascending positions, both
    // for its binary search and for its lower bound on the climb.
    std::sort(nodes.begin(), nodes.end(), [](const ConditionalNode& a, const ConditionalNode& b) {
        return a.position < b.position;
    });
    mark_comprehensions_below(walk, nodes);
    // A comprehension already marked for its nesting is not examined again.
    for (ConditionalNode& node : nodes) {
        if (node.role == Role::comprehension && !node.complex) {
            node.complex = is_complex_comprehension(walk.nodes[node.position], false);
        }
    }
    return nodes;
}

// Loops and comprehension clauses are never test conditionals. A comprehension is one when it is
// not complex and has_condition holds for it, so `complex` must be final by now.
bool is_test_conditional(const NodesWithParents& walk, const ConditionalNode& node) {
    switch (node.role) {
        case ConditionalRole::branch:
            return true;
        case ConditionalRole::comprehension:
            return !node.complex && has_condition(walk.nodes[node.position]);
        default:
            return false;
    }
}

}  // namespace tovra::facts::families::control_flow::detail
