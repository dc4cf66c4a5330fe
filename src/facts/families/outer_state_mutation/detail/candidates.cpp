/*
 * Narrows a module's walk to the nodes worth judging for changes of outer state, and reads which
 * expressions such a node changes. The nodes come from the lists by kind in the table of
 * definitions, so the walk itself is not scanned. The filter looks at the form of the targets and
 * at no scope; whether a kept node really changes outer state is left to the caller, which reads
 * its targets again with `mutation_targets`.
 */
#include "facts/families/outer_state_mutation/detail/candidates.hpp"

#include <algorithm>
#include <span>

#include "facts/mutations/mutators.hpp"

namespace tovra::facts::families::outer_state_mutation::detail {
namespace {

namespace ps = platform::python_syntax;
using syntax::ShapeKind;
using syntax::ShapeNode;

// `a = b = 1` passes; `a = b.c = 1` does not, nor does `a, b = p`, whose one target is a tuple.
bool only_bare_names(ps::NodeList<ps::Expression> targets) noexcept {
    return std::ranges::all_of(targets, [](const ps::Expression* t) { return t->is<ps::Name>(); });
}

}  // namespace

// A single target is given as a list of length 1 made from the address of the node's own field, so
// callers can loop over every kind alike. A call gives an empty list.
ps::NodeList<ps::Expression> mutation_targets(const ShapeNode& node) {
    if (node.kind() == ShapeKind::expression) {
        if (const auto* walrus = node.expression().as<ps::NamedExpr>()) {
            return {&walrus->target, 1};
        }
        return {};
    }
    if (node.kind() != ShapeKind::statement) {
        return {};
    }
    const ps::Statement& statement = node.statement();
    if (const auto* assign = statement.as<ps::Assign>()) {
        return assign->targets;
    }
    if (const auto* deletion = statement.as<ps::Delete>()) {
        return deletion->targets;
    }
    if (const auto* augmented = statement.as<ps::AugAssign>()) {
        return {&augmented->target, 1};
    }
    if (const auto* annotated = statement.as<ps::AnnAssign>()) {
        return {&annotated->target, 1};
    }
    return {};
}

Candidates candidate_positions(const syntax::NodesWithParents& walk,
                               const common::EnclosingDefinitions& definitions) {
    // One declaration anywhere in the module switches the filter off for all of it, since the
    // filter does not know which scope a declaration belongs to.
    const bool declarations = !definitions.positions_of(ps::StatementKind::Global).empty() ||
                              !definitions.positions_of(ps::StatementKind::Nonlocal).empty();
    Candidates candidates;
    // Taken from the table and not from the filtered list: a walrus that is left out below still
    // binds a name.
    candidates.walruses = !definitions.positions_of(ps::ExpressionKind::NamedExpr).empty();
    // `targets` reads the targets of a node of the kind listed.
    const auto add_changing = [&](std::span<const std::uint32_t> positions, auto targets) {
        for (const std::uint32_t position : positions) {
            if (declarations || !only_bare_names(targets(walk.nodes[position]))) {
                candidates.positions.push_back(position);
            }
        }
    };
    using Targets = ps::NodeList<ps::Expression>;
    add_changing(definitions.positions_of(ps::StatementKind::Assign),
                 [](const ShapeNode& node) { return node.statement().as<ps::Assign>()->targets; });
    add_changing(definitions.positions_of(ps::StatementKind::AnnAssign), [](const ShapeNode& node) {
        return Targets(&node.statement().as<ps::AnnAssign>()->target, 1);
    });
    add_changing(definitions.positions_of(ps::StatementKind::AugAssign), [](const ShapeNode& node) {
        return Targets(&node.statement().as<ps::AugAssign>()->target, 1);
    });
    add_changing(definitions.positions_of(ps::ExpressionKind::NamedExpr), mutation_targets);
    add_changing(definitions.positions_of(ps::StatementKind::Delete),
                 [](const ShapeNode& node) { return node.statement().as<ps::Delete>()->targets; });
    // Calls skip the test of declarations, because changing an object through a method needs no
    // `global` or `nonlocal`.
    for (const std::uint32_t position : definitions.positions_of(ps::ExpressionKind::Call)) {
        if (mutations::is_mutator_call(*walk.nodes[position].expression().as<ps::Call>())) {
            candidates.positions.push_back(position);
        }
    }
    return candidates;
}

}  // namespace tovra::facts::families::outer_state_mutation::detail
