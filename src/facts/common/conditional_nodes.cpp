#include "facts/common/conditional_nodes.hpp"

#include <algorithm>
#include <span>

#include "facts/common/comprehension_shape.hpp"

namespace tovra::facts::common {
namespace {

namespace ps = platform::python_syntax;
using syntax::NodesWithParents;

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
    if (positions.size() < 2) {
        return;
    }
    const std::uint32_t first = positions.front();
    for (std::size_t inner = 1; inner < positions.size(); ++inner) {
        for (std::uint32_t above = walk.parents[positions[inner]];
             above != NodesWithParents::kNoParent && above >= first; above = walk.parents[above]) {
            const auto found =
                std::lower_bound(positions.begin(), positions.begin() + inner, above);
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
    // The lists by kind, each in walk order (ascending positions, no position in two lists),
    // merged by taking the least head each time: a handful of lists are not empty.
    struct Run {
        std::span<const std::uint32_t> positions;
        Role role;
        bool clauses = false;  // comprehension clauses: only those with an `if` count
    };
    Run runs[] = {
        {definitions.positions_of(ps::StatementKind::If), Role::branch},
        {definitions.positions_of(ps::StatementKind::Match), Role::branch},
        {definitions.elif_positions(), Role::branch},
        {definitions.positions_of(ps::ExpressionKind::IfExp), Role::branch},
        {definitions.positions_of(ps::StatementKind::While), Role::loop},
        {definitions.comprehension_clause_positions(), Role::clause, true},
        {definitions.positions_of(ps::ExpressionKind::ListComp), Role::comprehension},
        {definitions.positions_of(ps::ExpressionKind::SetComp), Role::comprehension},
        {definitions.positions_of(ps::ExpressionKind::DictComp), Role::comprehension},
        {definitions.positions_of(ps::ExpressionKind::GeneratorExp), Role::comprehension},
        {definitions.generator_argument_positions(), Role::comprehension},
    };
    std::size_t total = 0;
    std::size_t live = 0;
    for (Run& run : runs) {
        total += run.positions.size();
        if (!run.positions.empty()) {
            runs[live++] = run;
        }
    }
    std::vector<ConditionalNode> nodes;
    nodes.reserve(total);
    while (live > 0) {
        std::size_t least = 0;
        for (std::size_t at = 1; at < live; ++at) {
            if (runs[at].positions.front() < runs[least].positions.front()) {
                least = at;
            }
        }
        Run& run = runs[least];
        const std::uint32_t position = run.positions.front();
        if (!run.clauses || !walk.nodes[position].comprehension().ifs.empty()) {
            nodes.push_back({position, run.role});
        }
        run.positions = run.positions.subspan(1);
        if (run.positions.empty()) {
            run = runs[--live];
        }
    }
    mark_comprehensions_below(walk, nodes);
    for (ConditionalNode& node : nodes) {
        if (node.role == Role::comprehension && !node.complex) {
            node.complex = is_complex_comprehension(walk.nodes[node.position], false);
        }
    }
    return nodes;
}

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

}  // namespace tovra::facts::common
