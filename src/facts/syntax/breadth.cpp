#include "facts/syntax/breadth.hpp"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "facts/syntax/children.hpp"

namespace tovra::facts::syntax {

// The collector's own list is the result and its own queue: the node at `next` is the front,
// each node's children are collected straight to the back.
std::vector<ShapeNode> breadth_first_from(const ShapeNode& node) {
    ChildCollector nodes;
    nodes.append(node);
    for (std::size_t next = 0; next < nodes.size(); ++next) {
        const ShapeNode front = nodes[next];  // a copy: collecting may move the list
        if (!ChildCollector::is_leaf(front)) {
            nodes.collect(front);
        }
    }
    return nodes.take();
}

NodesWithParents breadth_first_with_parents(const python_syntax::Module& module) {
    // Libraries hold about one node for every nine bytes of source: room for one in six, so
    // that the lists rarely grow.
    const std::size_t bytes = module.body.empty() ? 0 : module.body.back()->range.end;
    return breadth_first_with_parents(ShapeNode(module), bytes / 6 + 64);
}

namespace {

// The key of a node that is not an expression.
std::uint8_t key_of_other(const ShapeNode& node) noexcept {
    switch (node.kind()) {
        case ShapeKind::statement:
            return walk_key::of(node.statement().kind);
        case ShapeKind::elif_clause:
            return walk_key::kElif;
        case ShapeKind::generator_argument:
            return walk_key::kGeneratorArgument;
        case ShapeKind::comprehension:
            return walk_key::kComprehension;
        default:
            return walk_key::kOther;
    }
}

// Writes what the nodes of a walk inherit (`scopes`, `loops`) and its statements, from its
// nodes, parents and keys, as the walk does while it goes.
void note_scopes(NodesWithParents& walk) {
    namespace ps = python_syntax;
    const std::size_t count = walk.nodes.size();
    walk.scopes.resize(count + 1);
    walk.loops.resize(count + 1);
    walk.scopes[0] = NodesWithParents::kNoScope;
    walk.loops[0] = 0;
    std::uint32_t definitions = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t key = walk.keys[i];
        if (walk_key::is_name_or_literal(key)) {
            continue;
        }
        const std::uint32_t from = NodesWithParents::inherited_at(walk.parents[i]);
        std::uint32_t scope = walk.scopes[from];
        std::uint8_t loop = walk.loops[from];
        if (key < walk_key::kStatements || key == walk_key::kElif) {
            walk.statements.push_back(static_cast<std::uint32_t>(i));
        }
        if (key == walk_key::of(ps::StatementKind::FunctionDef) ||
            key == walk_key::of(ps::StatementKind::ClassDef)) {
            scope = definitions++;
        } else if (key == walk_key::of(ps::StatementKind::For) ||
                   key == walk_key::of(ps::StatementKind::While)) {
            loop = 1;
        }
        walk.scopes[i + 1] = scope;
        walk.loops[i + 1] = loop;
    }
}

}  // namespace

// The same queue, with the parent of each node beside it: the children of each node follow those
// of the node before it, so the parents are written as runs, in room kept as wide as the walk's.
// Names and literals, the most common nodes, have no children to collect, and are not copied.
// Each node's key is written as the walk reaches it, and so is what a node with children hands
// down to them (its scope and loop flag, from its parent's).
NodesWithParents breadth_first_with_parents(const ShapeNode& root, std::size_t expected) {
    namespace ps = python_syntax;
    ChildCollector walk;
    walk.reserve(expected);
    walk.append(root);
    NodesWithParents out;
    out.parents.resize(std::max<std::size_t>(expected, 1));
    out.keys.resize(out.parents.size());
    out.scopes.resize(out.parents.size() + 1);
    out.loops.resize(out.parents.size() + 1);
    out.parents[0] = NodesWithParents::kNoParent;
    std::uint32_t* parents = out.parents.data();
    std::uint8_t* keys = out.keys.data();
    std::uint32_t* scopes = out.scopes.data();
    std::uint8_t* loops = out.loops.data();
    scopes[0] = NodesWithParents::kNoScope;
    loops[0] = 0;
    std::size_t room = out.parents.size();
    std::uint32_t definitions = 0;
    // The number of nodes collected so far: the collector's size, kept here across each node.
    std::size_t size = 1;
    for (std::size_t next = 0; next < size; ++next) {
        const ShapeNode& at = walk[next];
        // Expressions and statements, most of the nodes, are collected without a second
        // dispatch on the kind of node; the tree nodes they designate never move.
        if (at.kind() == ShapeKind::expression) {
            const ps::Expression& expression = at.expression();
            const auto kind = static_cast<unsigned>(expression.kind);
            const auto key = static_cast<std::uint8_t>(walk_key::kStatements + kind);
            keys[next] = key;
            ++out.key_counts[key];
            if (((detail::kLeafExpressions >> kind) & 1U) != 0) {
                continue;
            }
            const std::uint32_t from = NodesWithParents::inherited_at(parents[next]);
            scopes[next + 1] = scopes[from];
            loops[next + 1] = loops[from];
            walk.collect_expression(expression);
        } else if (at.kind() == ShapeKind::statement) {
            const ps::Statement& statement = at.statement();
            const std::uint8_t key = walk_key::of(statement.kind);
            keys[next] = key;
            ++out.key_counts[key];
            out.statements.push_back(static_cast<std::uint32_t>(next));
            const std::uint32_t from = NodesWithParents::inherited_at(parents[next]);
            const bool defines = statement.kind == ps::StatementKind::FunctionDef ||
                                 statement.kind == ps::StatementKind::ClassDef;
            const bool loop = statement.kind == ps::StatementKind::For ||
                              statement.kind == ps::StatementKind::While;
            scopes[next + 1] = defines ? definitions++ : scopes[from];
            loops[next + 1] = loop ? 1 : loops[from];
            walk.collect_statement(statement);
        } else {
            const std::uint8_t key = key_of_other(at);
            keys[next] = key;
            ++out.key_counts[key];
            if (key == walk_key::kElif) {
                out.statements.push_back(static_cast<std::uint32_t>(next));
            }
            const std::uint32_t from = NodesWithParents::inherited_at(parents[next]);
            scopes[next + 1] = scopes[from];
            loops[next + 1] = loops[from];
            const ShapeNode node = at;  // a copy: collecting may move the list
            walk.collect(node);
        }
        const std::size_t after = walk.size();
        // The parents are written four at a time (most nodes have four children or fewer),
        // past the run into room that the next run overwrites: the room is kept three wider.
        if (after + 3 > room) [[unlikely]] {
            room = std::max(after + 3, 2 * room);
            out.parents.resize(room);
            out.keys.resize(room);
            out.scopes.resize(room + 1);
            out.loops.resize(room + 1);
            parents = out.parents.data();
            keys = out.keys.data();
            scopes = out.scopes.data();
            loops = out.loops.data();
        }
        const auto parent = static_cast<std::uint32_t>(next);
        const std::uint32_t four[4] = {parent, parent, parent, parent};
        for (std::size_t at = size; at < after; at += 4) {
            std::memcpy(parents + at, four, sizeof four);
        }
        size = after;
    }
    out.parents.resize(size);
    out.keys.resize(size);
    out.scopes.resize(size + 1);
    out.loops.resize(size + 1);
    out.nodes = walk.hand_over();
    return out;
}

NodesWithParents breadth_first_below(const NodesWithParents& walk, std::uint32_t position) {
    NodesWithParents below;
    below.nodes.push_back(walk.nodes[position]);
    below.parents.push_back(NodesWithParents::kNoParent);
    below.keys.push_back(walk.keys[position]);
    ++below.key_counts[walk.keys[position]];
    // The run of the walk at the current depth, and where it starts in `below`.
    std::size_t first = position;
    std::size_t last = position + 1;
    std::size_t start = 0;
    const auto* const parents = walk.parents.begin();
    const auto* const end = walk.parents.end();
    while (first < last) {
        // The children of the run come after it, and their parents stand in it.
        const auto* const from = std::lower_bound(parents + last, end,
                                                  static_cast<std::uint32_t>(first));
        const auto* const to = std::lower_bound(from, end, static_cast<std::uint32_t>(last));
        const auto child_first = static_cast<std::size_t>(from - parents);
        const auto child_last = static_cast<std::size_t>(to - parents);
        const std::size_t child_start = below.nodes.size();
        for (std::size_t child = child_first; child < child_last; ++child) {
            below.nodes.push_back(walk.nodes[child]);
            below.parents.push_back(
                static_cast<std::uint32_t>(start + walk.parents[child] - first));
            below.keys.push_back(walk.keys[child]);
            ++below.key_counts[walk.keys[child]];
        }
        first = child_first;
        last = child_last;
        start = child_start;
    }
    note_scopes(below);
    return below;
}

}  // namespace tovra::facts::syntax
