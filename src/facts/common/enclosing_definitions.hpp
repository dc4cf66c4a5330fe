#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "facts/common/definition_chain.hpp"
#include "facts/common/definition_identity.hpp"
#include "facts/positions/line_locator.hpp"
#include "facts/positions/models.hpp"
#include "facts/syntax/breadth.hpp"

namespace tovra::facts::common {

// What owns each node of a module's breadth-first walk: the class and function definitions
// (`class`, `def`, `async def`; lambdas and comprehensions are neither) among its ancestors, and
// whether one of its ancestors is a loop (`for`, `async for`, `while`), at any distance and across
// definitions. Built in one pass over the walk, parents before children: a question about a node
// climbs only the definitions around it, never the nodes between (chains thousands of links deep
// cost nothing more).
//
// It is also the module's table of definitions and calls: where the function definitions and the
// calls (and the statements) stand in the walk, and each definition's identity is kept once, and
// the classes and the functions around each definition once as a run of rows, which every node
// inside shares. The chains and references it hands out stay valid while it lives; they do not
// need the walk. The questions by position, and the statement positions, read the walk (its
// parents and what the walk noted each node inherits), which must outlive them.
class EnclosingDefinitions {
  public:
    EnclosingDefinitions(const syntax::NodesWithParents& walk, const positions::LineLocator& lines,
                         std::string_view source);
    // The same with a line locator made for the purpose.
    EnclosingDefinitions(const syntax::NodesWithParents& walk, const positions::LineIndex& lines,
                         std::string_view source)
        : EnclosingDefinitions(walk, positions::LineLocator(lines), source) {}
    EnclosingDefinitions(const EnclosingDefinitions&) = delete;
    EnclosingDefinitions& operator=(const EnclosingDefinitions&) = delete;

    // The definitions among the ancestors of the node at `position` in the walk, nearest first.
    DefinitionChain enclosing_classes(std::uint32_t position) const noexcept {
        return chain(scope(position), true);
    }
    DefinitionChain enclosing_functions(std::uint32_t position) const noexcept {
        return chain(scope(position), false);
    }

    // The nearest of them, if any.
    DefinitionRef nearest_class(std::uint32_t position) const noexcept {
        return ref(nearest(scope(position), true));
    }
    DefinitionRef nearest_function(std::uint32_t position) const noexcept {
        return ref(nearest(scope(position), false));
    }

    // The identity of the definition at `position`, a `def`, `async def` or `class` statement of
    // the walk (as definition_identity gives it).
    const DefinitionIdentityRow& definition_at(std::uint32_t position) const noexcept {
        return definitions_[scopes_[position + 1]].identity;
    }

    // The chains, the nearest definitions and the loop flag of a node at once, for a node that
    // needs them all.
    struct Surroundings {
        DefinitionChain classes;
        DefinitionChain functions;
        DefinitionRef nearest_class;
        DefinitionRef nearest_function;
        bool in_loop = false;
    };
    Surroundings surroundings(std::uint32_t position) const noexcept {
        const std::uint32_t from = syntax::NodesWithParents::inherited_at((*parents_)[position]);
        const std::uint32_t at = scopes_[from];
        const bool in_loop = loops_[from] != 0;
        if (at == kNone) {
            return {{}, {}, {}, {}, in_loop};
        }
        const Definition& definition = definitions_[at];
        return {rows(definition.classes), rows(definition.functions), ref(definition.nearest_class),
                ref(definition.nearest_function), in_loop};
    }

    bool has_loop_ancestor(std::uint32_t position) const noexcept {
        return loops_[syntax::NodesWithParents::inherited_at((*parents_)[position])] != 0;
    }

    // The positions in the walk of every function definition (`def`, then `async def`, each in
    // walk order: what common::function_positions finds), and of every call, in walk order.
    const std::vector<std::size_t>& function_positions() const noexcept {
        return function_positions_;
    }
    std::span<const std::uint32_t> call_positions() const noexcept {
        return positions_of(syntax::python_syntax::ExpressionKind::Call);
    }
    // The positions of every statement and every `elif` clause, in walk order.
    std::span<const std::uint32_t> statement_positions() const noexcept {
        return {statements_->begin(), statements_->size()};
    }

    // The positions of every statement, or every expression, of one kind, in walk order (the
    // statements of a definition's body are statements; decorators, defaults and annotations
    // are expressions).
    std::span<const std::uint32_t> positions_of(
        syntax::python_syntax::StatementKind kind) const noexcept {
        return kind_run(static_cast<std::size_t>(kind));
    }
    std::span<const std::uint32_t> positions_of(
        syntax::python_syntax::ExpressionKind kind) const noexcept {
        return kind_run(kStatementKinds + static_cast<std::size_t>(kind));
    }
    // The positions of every `elif` clause, every generator argument of a call and every clause
    // (`for ... in ...`) of a comprehension, each in walk order.
    std::span<const std::uint32_t> elif_positions() const noexcept {
        return kind_run(kNodeKinds + kElifKey);
    }
    std::span<const std::uint32_t> generator_argument_positions() const noexcept {
        return kind_run(kNodeKinds + kGeneratorArgumentKey);
    }
    std::span<const std::uint32_t> comprehension_clause_positions() const noexcept {
        return kind_run(kNodeKinds + kComprehensionKey);
    }

    // The place in function_positions() of the nearest function definition among the ancestors
    // of the node at `position`; kNoFunction when there is none.
    static constexpr std::uint32_t kNoFunction = UINT32_MAX;
    std::uint32_t nearest_function_row(std::uint32_t position) const noexcept {
        const std::uint32_t at = nearest(scope(position), false);
        return at == kNone ? kNoFunction : function_rows_[at];
    }

    // The innermost definition among the ancestors of the node at `position`: the place in
    // function_positions() of a function, kInClass for a class, kNoFunction when there is none.
    static constexpr std::uint32_t kInClass = UINT32_MAX - 1;
    std::uint32_t innermost_definition_row(std::uint32_t position) const noexcept {
        const std::uint32_t at = scope(position);
        if (at == kNone) {
            return kNoFunction;
        }
        return definitions_[at].is_class ? kInClass : function_rows_[at];
    }

    // The place in function_positions() of the function definition at `position`, a `def` or
    // `async def` statement of the walk.
    std::uint32_t function_row_at(std::uint32_t position) const noexcept {
        return function_rows_[scopes_[position + 1]];
    }

    // Calls `visit(function, caller_class)` (two DefinitionRef) for each function definition
    // among the ancestors of the node, nearest first, with the nearest class among that
    // function's own ancestors, if any.
    template <class Visit>
    void for_each_enclosing_function(std::uint32_t position, Visit visit) const {
        for (std::uint32_t at = scope(position); at != kNone; at = definitions_[at].outer) {
            const Definition& definition = definitions_[at];
            if (!definition.is_class) {
                visit(DefinitionRef(&definition.identity), ref(nearest(definition.outer, true)));
            }
        }
    }

  private:
    static constexpr std::uint32_t kNone = syntax::NodesWithParents::kNoScope;
    // Statement kinds first, then expression kinds, each numbered as its enumeration.
    // The groups are those of the walk's keys.
    static constexpr std::size_t kStatementKinds = syntax::walk_key::kStatements;
    static constexpr std::size_t kNodeKinds = syntax::walk_key::kNodes;
    static constexpr std::size_t kElifKey = syntax::walk_key::kElif - kNodeKinds;
    static constexpr std::size_t kGeneratorArgumentKey =
        syntax::walk_key::kGeneratorArgument - kNodeKinds;
    static constexpr std::size_t kComprehensionKey = syntax::walk_key::kComprehension - kNodeKinds;

    std::span<const std::uint32_t> kind_run(std::size_t key) const noexcept {
        return {kind_positions_.get() + kind_starts_[key],
                kind_starts_[key + 1] - kind_starts_[key]};
    }

    // A run of rows in chain_rows_.
    struct Run {
        std::uint32_t start = 0;
        std::uint32_t count = 0;
    };

    struct Definition {
        DefinitionIdentityRow identity;
        std::uint32_t outer = kNone;  // the next definition out
        bool is_class = false;
        // From this definition outwards (itself included): the nearest class and function, and
        // the classes and the functions, nearest first.
        std::uint32_t nearest_class = kNone;
        std::uint32_t nearest_function = kNone;
        Run classes;
        Run functions;
    };

    // The innermost definition among the ancestors of a node.
    std::uint32_t scope(std::uint32_t position) const noexcept {
        return scopes_[syntax::NodesWithParents::inherited_at((*parents_)[position])];
    }

    std::uint32_t nearest(std::uint32_t at, bool is_class) const noexcept {
        return at == kNone ? kNone
                           : (is_class ? definitions_[at].nearest_class
                                       : definitions_[at].nearest_function);
    }
    DefinitionRef ref(std::uint32_t at) const noexcept {
        return at == kNone ? DefinitionRef() : DefinitionRef(&definitions_[at].identity);
    }
    DefinitionChain chain(std::uint32_t at, bool is_class) const noexcept {
        if (at == kNone) {
            return {};
        }
        return rows(is_class ? definitions_[at].classes : definitions_[at].functions);
    }
    DefinitionChain rows(Run run) const noexcept {
        return run.count == 0 ? DefinitionChain()
                              : DefinitionChain(&chain_rows_[run.start], run.count);
    }

    void add_definition(DefinitionIdentityRow identity, std::uint32_t outer, bool is_class);
    // Fills the nearest definitions and the runs of every definition, outer ones first.
    void link_chains();

    const syntax::WalkList<std::uint32_t>* parents_;
    // What the walk noted each node inherits: the number of the innermost definition among the
    // node and its ancestors (numbered in walk order, as definitions_ is), and whether a loop is
    // among them; each at the node's position plus one (see NodesWithParents).
    const std::uint32_t* scopes_;
    const std::uint8_t* loops_;
    const syntax::WalkList<std::uint32_t>* statements_;
    std::vector<Definition> definitions_;
    std::vector<DefinitionIdentityRow> chain_rows_;
    std::vector<std::size_t> function_positions_;
    // Every position of the walk grouped by its key, each group in walk order; the group of key
    // k runs from kind_starts_[k] to kind_starts_[k + 1].
    std::unique_ptr<std::uint32_t[]> kind_positions_;
    std::uint32_t kind_starts_[syntax::walk_key::kCount + 1] = {};
    // Per definition: its place in function_positions_, kNone for a class.
    std::vector<std::uint32_t> function_rows_;
};

}  // namespace tovra::facts::common
