#include "facts/common/enclosing_definitions.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <span>
#include <utility>

namespace tovra::facts::common {
namespace ps = platform::python_syntax;

EnclosingDefinitions::EnclosingDefinitions(const syntax::NodesWithParents& walk,
                                           const positions::LineLocator& lines,
                                           std::string_view source)
    : parents_(&walk.parents),
      scopes_(walk.scopes.data()),
      loops_(walk.loops.data()),
      statements_(&walk.statements) {
    const std::size_t count = walk.nodes.size();
    // The positions grouped by key: each group starts after those of the keys before it.
    kind_positions_ = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    std::uint32_t next[syntax::walk_key::kCount];
    std::uint32_t total = 0;
    for (std::size_t key = 0; key < syntax::walk_key::kCount; ++key) {
        kind_starts_[key] = total;
        next[key] = total;
        total += walk.key_counts[key];
    }
    kind_starts_[syntax::walk_key::kCount] = total;
    const std::uint8_t* const keys = walk.keys.data();
    std::uint32_t* const grouped = kind_positions_.get();
    for (std::uint32_t i = 0; i < count; ++i) {
        grouped[next[keys[i]]++] = i;
    }
    // The definitions in walk order (the order the walk numbered them in): the `def` and `class`
    // statements merged by position. A definition's outer one is what its parent hands down.
    const std::span<const std::uint32_t> functions = positions_of(ps::StatementKind::FunctionDef);
    const std::span<const std::uint32_t> classes = positions_of(ps::StatementKind::ClassDef);
    definitions_.reserve(functions.size() + classes.size());
    function_positions_.reserve(functions.size());
    std::size_t async_functions = 0;
    // The definition of each function position, in the same order.
    std::vector<std::uint32_t> function_definitions;
    function_definitions.reserve(functions.size());
    for (std::size_t f = 0, c = 0; f < functions.size() || c < classes.size();) {
        const bool is_class =
            f == functions.size() || (c < classes.size() && classes[c] < functions[f]);
        const std::uint32_t position = is_class ? classes[c++] : functions[f++];
        const std::uint32_t outer = scope(position);
        const ps::Statement& statement = walk.nodes[position].statement();
        if (is_class) {
            add_definition(definition_identity(*statement.as<ps::ClassDef>(), lines, source),
                           outer, true);
        } else {
            const auto& function = *statement.as<ps::FunctionDef>();
            function_positions_.push_back(position);
            function_definitions.push_back(static_cast<std::uint32_t>(definitions_.size()));
            async_functions += function.is_async ? 1 : 0;
            add_definition(definition_identity(function, lines, source), outer, false);
        }
    }
    if (async_functions != 0) {
        // Plain definitions first, then `async` ones, each in walk order. The iterator form:
        // clang 14 cannot compile the range form with this standard library.
        std::vector<std::uint32_t> order(function_positions_.size());
        std::iota(order.begin(), order.end(), 0U);
        std::stable_partition(order.begin(), order.end(), [&](std::uint32_t k) {
            return !walk.nodes[function_positions_[k]].statement().as<ps::FunctionDef>()->is_async;
        });
        std::vector<std::size_t> positions(order.size());
        std::vector<std::uint32_t> definitions(order.size());
        for (std::size_t row = 0; row < order.size(); ++row) {
            positions[row] = function_positions_[order[row]];
            definitions[row] = function_definitions[order[row]];
        }
        function_positions_ = std::move(positions);
        function_definitions = std::move(definitions);
    }
    function_rows_.assign(definitions_.size(), kNone);
    for (std::size_t row = 0; row < function_definitions.size(); ++row) {
        function_rows_[function_definitions[row]] = static_cast<std::uint32_t>(row);
    }
    link_chains();
}

void EnclosingDefinitions::add_definition(DefinitionIdentityRow identity, std::uint32_t outer,
                                          bool is_class) {
    Definition& definition = definitions_.emplace_back();
    definition.identity = std::move(identity);
    definition.outer = outer;
    definition.is_class = is_class;
}

void EnclosingDefinitions::link_chains() {
    // A definition of the other kind shares the run of the definition outside it; one of the
    // kind starts a run of its own: itself, then that run. Counted first: the rows are allocated
    // once and never move.
    std::size_t rows = 0;
    for (Definition& definition : definitions_) {
        const Definition* outer =
            definition.outer == kNone ? nullptr : &definitions_[definition.outer];
        const Run classes = outer != nullptr ? outer->classes : Run{};
        const Run functions = outer != nullptr ? outer->functions : Run{};
        definition.classes.count = classes.count + (definition.is_class ? 1 : 0);
        definition.functions.count = functions.count + (definition.is_class ? 0 : 1);
        rows += definition.is_class ? definition.classes.count : definition.functions.count;
    }
    chain_rows_.reserve(rows);
    for (std::uint32_t at = 0; at < definitions_.size(); ++at) {
        Definition& definition = definitions_[at];
        const Definition* outer =
            definition.outer == kNone ? nullptr : &definitions_[definition.outer];
        definition.nearest_class = outer != nullptr ? outer->nearest_class : kNone;
        definition.nearest_function = outer != nullptr ? outer->nearest_function : kNone;
        const Run inherited_classes = outer != nullptr ? outer->classes : Run{};
        const Run inherited_functions = outer != nullptr ? outer->functions : Run{};
        Run& own = definition.is_class ? definition.classes : definition.functions;
        const Run inherited = definition.is_class ? inherited_classes : inherited_functions;
        (definition.is_class ? definition.functions : definition.classes) =
            definition.is_class ? inherited_functions : inherited_classes;
        (definition.is_class ? definition.nearest_class : definition.nearest_function) = at;
        own.start = static_cast<std::uint32_t>(chain_rows_.size());
        chain_rows_.push_back(definition.identity);
        for (std::uint32_t i = 0; i < inherited.count; ++i) {
            chain_rows_.push_back(chain_rows_[inherited.start + i]);
        }
    }
}

}  // namespace tovra::facts::common
