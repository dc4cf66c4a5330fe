#include "facts/common/enclosing_definitions.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>

namespace tovra::facts::common {
namespace {

namespace ps = platform::python_syntax;

bool is_loop(const ps::Statement& statement) noexcept {
    return statement.is<ps::For>() || statement.is<ps::While>();
}

}  // namespace

EnclosingDefinitions::EnclosingDefinitions(const syntax::NodesWithParents& walk,
                                           const positions::LineLocator& lines,
                                           std::string_view source)
    : parents_(&walk.parents) {
    const std::size_t count = walk.nodes.size();
    inner_ = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    loop_inside_ = std::make_unique_for_overwrite<std::uint8_t[]>(count);
    // Libraries hold about one definition for every forty nodes.
    definitions_.reserve(count / 32 + 4);
    std::size_t async_functions = 0;
    // The definition of each function position, in the same order.
    std::vector<std::uint32_t> function_definitions;
    // The positions grouped by key as they come: each group starts after those of the keys
    // before it.
    kind_positions_ = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    std::uint32_t next[syntax::walk_key::kCount];
    std::uint32_t total = 0;
    for (std::size_t key = 0; key < syntax::walk_key::kCount; ++key) {
        kind_starts_[key] = total;
        next[key] = total;
        total += walk.key_counts[key];
    }
    kind_starts_[syntax::walk_key::kCount] = total;
    // A parent always comes before its children in the walk.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t key = walk.keys[i];
        kind_positions_[next[key]++] = static_cast<std::uint32_t>(i);
        if (syntax::walk_key::is_name_or_literal(key)) {
            continue;  // nothing below it asks what it inherits
        }
        const std::uint32_t parent = walk.parents[i];
        const bool root = parent == syntax::NodesWithParents::kNoParent;
        inner_[i] = root ? kNone : inner_[parent];
        loop_inside_[i] = root ? 0 : loop_inside_[parent];
        if (key >= kStatementKinds) {
            if (key == syntax::walk_key::kElif) {
                statement_positions_.push_back(static_cast<std::uint32_t>(i));
            }
            continue;
        }
        const ps::Statement& statement = walk.nodes[i].statement();
        statement_positions_.push_back(static_cast<std::uint32_t>(i));
        if (const auto* function = statement.as<ps::FunctionDef>()) {
            function_positions_.push_back(i);
            function_definitions.push_back(static_cast<std::uint32_t>(definitions_.size()));
            async_functions += function->is_async ? 1 : 0;
            add_definition(definition_identity(*function, lines, source), inner_[i], false);
        } else if (const auto* definition = statement.as<ps::ClassDef>()) {
            add_definition(definition_identity(*definition, lines, source), inner_[i], true);
        } else {
            loop_inside_[i] = loop_inside_[i] != 0 || is_loop(statement) ? 1 : 0;
            continue;
        }
        inner_[i] = static_cast<std::uint32_t>(definitions_.size() - 1);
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
