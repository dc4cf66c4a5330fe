#include "facts/families/outer_state_mutation/detail/candidates.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "facts/mutations/mutators.hpp"

namespace tovra::facts::families::outer_state_mutation::detail {
namespace {

namespace ps = platform::python_syntax;
using syntax::ShapeKind;
using syntax::ShapeNode;

// The six kinds of candidates, in the order their lists are joined.
enum CandidateKind : std::uint8_t {
    assignment,
    annotated_assignment,
    augmented_assignment,
    walrus,
    deletion,
    mutator_call,
    kind_count,
};

std::optional<CandidateKind> candidate_kind(const ShapeNode& node) {
    if (node.kind() == ShapeKind::statement) {
        switch (node.statement().kind) {
            case ps::StatementKind::Assign:
                return assignment;
            case ps::StatementKind::AnnAssign:
                return annotated_assignment;
            case ps::StatementKind::AugAssign:
                return augmented_assignment;
            case ps::StatementKind::Delete:
                return deletion;
            default:
                return std::nullopt;
        }
    }
    if (node.kind() == ShapeKind::expression) {
        const ps::Expression& expression = node.expression();
        if (expression.is<ps::NamedExpr>()) {
            return walrus;
        }
        if (const auto* call = expression.as<ps::Call>();
            call != nullptr && mutations::is_mutator_call(*call)) {
            return mutator_call;
        }
    }
    return std::nullopt;
}

bool is_declaration(const ShapeNode& node) noexcept {
    return node.kind() == ShapeKind::statement &&
           (node.statement().is<ps::Global>() || node.statement().is<ps::Nonlocal>());
}

bool only_bare_names(ps::NodeList<ps::Expression> targets) noexcept {
    return std::ranges::all_of(targets, [](const ps::Expression* t) { return t->is<ps::Name>(); });
}

}  // namespace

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

Candidates candidate_positions(const syntax::NodesWithParents& walk) {
    std::array<std::vector<std::uint32_t>, kind_count> lists;
    bool declarations = false;
    for (std::size_t i = 0; i < walk.nodes.size(); ++i) {
        const ShapeNode& node = walk.nodes[i];
        declarations = declarations || is_declaration(node);
        if (const auto kind = candidate_kind(node)) {
            lists[*kind].push_back(static_cast<std::uint32_t>(i));
        }
    }
    Candidates candidates;
    candidates.walruses = !lists[walrus].empty();
    for (std::size_t kind = 0; kind < kind_count; ++kind) {
        for (const std::uint32_t position : lists[kind]) {
            if (declarations || kind == mutator_call ||
                !only_bare_names(mutation_targets(walk.nodes[position]))) {
                candidates.positions.push_back(position);
            }
        }
    }
    return candidates;
}

}  // namespace tovra::facts::families::outer_state_mutation::detail
