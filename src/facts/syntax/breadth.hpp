#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "facts/syntax/children.hpp"
#include "facts/syntax/types.hpp"
#include "facts/syntax/walk_list.hpp"

namespace tovra::facts::syntax {

// `node` and every node below it, breadth first (the order of Python's `ast.walk`).
std::vector<ShapeNode> breadth_first_from(const ShapeNode& node);

// The kind of a node of a walk as one number, for lists of the nodes by kind: the statement
// kinds first, then the expression kinds, each numbered as its enumeration, then `elif` clauses,
// generator arguments of calls and comprehension clauses, and last every other node.
namespace walk_key {
inline constexpr std::size_t kStatements =
    static_cast<std::size_t>(python_syntax::StatementKind::Continue) + 1;
inline constexpr std::size_t kNodes =
    kStatements + static_cast<std::size_t>(python_syntax::ExpressionKind::Slice) + 1;
inline constexpr std::uint8_t kElif = kNodes;
inline constexpr std::uint8_t kGeneratorArgument = kNodes + 1;
inline constexpr std::uint8_t kComprehension = kNodes + 2;
inline constexpr std::uint8_t kOther = kNodes + 3;
inline constexpr std::size_t kCount = kNodes + 4;
static_assert(kCount <= 256);

constexpr std::uint8_t of(python_syntax::StatementKind kind) noexcept {
    return static_cast<std::uint8_t>(kind);
}
constexpr std::uint8_t of(python_syntax::ExpressionKind kind) noexcept {
    return static_cast<std::uint8_t>(kStatements + static_cast<std::size_t>(kind));
}
inline constexpr auto kNamesAndLiterals = [] {
    std::array<bool, kCount> keys{};
    for (std::size_t key = kStatements; key < kNodes; ++key) {
        keys[key] = ((detail::kLeafExpressions >> (key - kStatements)) & 1U) != 0;
    }
    return keys;
}();
// Whether the key is that of a name or a literal: nodes with nothing below them.
constexpr bool is_name_or_literal(std::uint8_t key) noexcept { return kNamesAndLiterals[key]; }
}  // namespace walk_key

// Every node of the module breadth first, starting with the module node, for each node the
// position of its parent in the same list (kNoParent for the module node), and the key of its
// kind (walk_key), with the number of nodes of each key. Positions fit in 32 bits: a source is
// below 4 GiB and holds fewer nodes than bytes.
//
// The walk also notes what the nodes inherit from the definitions and loops around them, for
// the module's table of definitions: the definitions (`class`, `def`, `async def` statements)
// are numbered in walk order, and for each node that can have children (not a name or a
// literal), `scopes` holds the number of the innermost definition among the node and its
// ancestors (kNoScope for none) and `loops` whether a loop (`for`, `async for`, `while`) is
// among them. Both are kept one place to the right, place i + 1 for the node at i, place 0 for
// what the root inherits (nothing): what the node at i inherits from its parent is then always
// at parents[i] + 1, the root's kNoParent wrapping round to 0. The places of names and literals
// are unset.
struct NodesWithParents {
    static constexpr std::uint32_t kNoParent = UINT32_MAX;
    static constexpr std::uint32_t kNoScope = UINT32_MAX;

    WalkList<ShapeNode> nodes;
    WalkList<std::uint32_t> parents;
    WalkList<std::uint8_t> keys;
    std::array<std::uint32_t, walk_key::kCount> key_counts{};
    WalkList<std::uint32_t> scopes;
    WalkList<std::uint8_t> loops;
    // The positions of every statement and every `elif` clause, in walk order.
    WalkList<std::uint32_t> statements;

    // The place in `scopes` and `loops` of what a child of the node at `parent` inherits (also for
    // kNoParent).
    static std::uint32_t inherited_at(std::uint32_t parent) noexcept { return parent + 1U; }
};
NodesWithParents breadth_first_with_parents(const python_syntax::Module& module);

// The same from any node: `root` first, with no parent; room is made for `expected` nodes first.
NodesWithParents breadth_first_with_parents(const ShapeNode& root, std::size_t expected = 16);

// The same from the node at `position` of a walk made already, taken from that walk: equal to
// breadth_first_with_parents(walk.nodes[position]). Below a node, the nodes of each depth stand
// together in a breadth-first walk, and parents never go down along it: each depth is one run of
// the walk, found by two searches of the parent list, and copied.
NodesWithParents breadth_first_below(const NodesWithParents& walk, std::uint32_t position);

}  // namespace tovra::facts::syntax
