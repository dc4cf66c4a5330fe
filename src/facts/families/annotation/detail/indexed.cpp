#include "facts/families/annotation/detail/indexed.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>

#include "facts/common/function_lookups.hpp"
#include "facts/families/annotation/detail/scope.hpp"
#include "facts/families/annotation/detail/variables.hpp"
#include "facts/positions/line_locator.hpp"
#include "facts/syntax/spans.hpp"

namespace tovra::facts::families::annotation::detail {
namespace {

namespace ps = platform::python_syntax;
using Definitions = common::EnclosingDefinitions;

// Calls `visit(parameter)` for each parameter in the order of the rows: positional-only,
// regular, keyword-only, then `*args`, then `**kwargs` (what ordered_parameters lists).
template <class Visit>
void for_each_parameter(const ps::FunctionDef& function, Visit visit) {
    const ps::Parameters& parameters = *function.parameters;
    for (const auto list : {parameters.posonly, parameters.args, parameters.kwonly}) {
        for (const ps::Parameter* parameter : list) {
            visit(*parameter);
        }
    }
    for (const ps::Parameter* parameter : {parameters.vararg, parameters.kwarg}) {
        if (parameter != nullptr) {
            visit(*parameter);
        }
    }
}

// An assignment that binds or declares a name in the scope of the function around it, keyed by
// that function's place in source order and then its own first byte.
struct Binding {
    std::uint64_t key;
    const ps::Statement* statement;
    std::uint32_t function() const noexcept { return static_cast<std::uint32_t>(key >> 32); }
};

// The assignments that count in a function's scope: anywhere in its body, nested blocks and
// classes included, except those written directly in a class body, where a plain assignment is
// an attribute and an annotated one declares its name only outside an enumeration. Grouped by
// function, each group in source order. `ranks` holds the place in source order of each function
// of function_positions().
std::vector<Binding> bindings_of(const syntax::NodesWithParents& walk,
                                 const Definitions& definitions,
                                 const std::vector<std::uint32_t>& ranks) {
    std::vector<Binding> bindings;
    for (const ps::StatementKind kind :
         {ps::StatementKind::Assign, ps::StatementKind::AugAssign, ps::StatementKind::AnnAssign}) {
        for (const std::uint32_t position : definitions.positions_of(kind)) {
            const std::uint32_t function = definitions.nearest_function_row(position);
            if (function == Definitions::kNoFunction) {
                continue;
            }
            const syntax::ShapeNode& parent = walk.nodes[walk.parents[position]];
            const ps::ClassDef* owner = parent.kind() == syntax::ShapeKind::statement
                                            ? parent.statement().as<ps::ClassDef>()
                                            : nullptr;
            if (owner != nullptr &&
                (kind != ps::StatementKind::AnnAssign || is_enum_class(*owner))) {
                continue;
            }
            const ps::Statement& statement = walk.nodes[position].statement();
            bindings.push_back(
                {(static_cast<std::uint64_t>(ranks[function]) << 32) | statement.range.start,
                 &statement});
        }
    }
    std::sort(bindings.begin(), bindings.end(),
              [](const Binding& a, const Binding& b) { return a.key < b.key; });
    return bindings;
}

class FunctionRows {
  public:
    FunctionRows(const syntax::NodesWithParents& walk, const Definitions& definitions,
                 const positions::LineLocator& lines, std::string_view source, AnnotationRows& rows)
        : walk_(walk), definitions_(definitions), source_(source), rows_(rows), lines_(lines) {}

    // The functions in source order, each with its parameter and return rows.
    void add_signatures() {
        const std::vector<std::size_t>& functions = definitions_.function_positions();
        std::vector<std::uint64_t> order(functions.size());
        for (std::uint32_t row = 0; row < functions.size(); ++row) {
            order[row] = (static_cast<std::uint64_t>(function(row).range.start) << 32) | row;
        }
        std::sort(order.begin(), order.end());
        ranks_.resize(functions.size());
        by_rank_.resize(functions.size());
        for (std::uint32_t rank = 0; rank < order.size(); ++rank) {
            const auto row = static_cast<std::uint32_t>(order[rank]);
            ranks_[row] = rank;
            by_rank_[rank] = row;
            add_signature(row);
        }
    }

    // The locals of every function in source order: a function's rows follow one another, and
    // those of a nested function come before the rest of the function around it (rows are
    // ordered by the start of their statement once all are found, when that is needed).
    void add_locals() {
        const std::vector<Binding> bindings = bindings_of(walk_, definitions_, ranks_);
        const std::size_t first = rows_.locals.size();
        // Each row's statement start and place among the statement's rows, and the row's place.
        std::vector<std::pair<std::uint64_t, std::uint32_t>> keys;
        for (std::size_t at = 0; at < bindings.size();) {
            const std::uint32_t rank = bindings[at].function();
            declare_parameters(by_rank_[rank]);
            for (; at < bindings.size() && bindings[at].function() == rank; ++at) {
                bind(*bindings[at].statement, keys);
            }
        }
        if (std::is_sorted(keys.begin(), keys.end())) {
            return;
        }
        std::sort(keys.begin(), keys.end());
        std::vector<LocalAnnotationRow> found(
            std::make_move_iterator(rows_.locals.begin() + static_cast<std::ptrdiff_t>(first)),
            std::make_move_iterator(rows_.locals.end()));
        rows_.locals.resize(first);
        for (const auto& key : keys) {
            rows_.locals.push_back(std::move(found[key.second]));
        }
    }

  private:
    const ps::FunctionDef& function(std::uint32_t row) const {
        return *walk_.nodes[definitions_.function_positions()[row]]
                    .statement()
                    .as<ps::FunctionDef>();
    }

    // Where a node starts, as syntax::start_of tells it.
    positions::LinePosition start(const syntax::ShapeNode& node) {
        const auto range = syntax::node_range(node);
        if (!range) {
            return {1, 0};
        }
        return lines_.locate(std::min<std::uint64_t>(range->start, source_.size()));
    }

    void add_signature(std::uint32_t row) {
        const ps::FunctionDef& definition = function(row);
        const auto position = static_cast<std::uint32_t>(definitions_.function_positions()[row]);
        const ps::Parameter* exempt = definitions_.nearest_class(position)
                                          ? common::receiver_parameter(*definition.parameters)
                                          : nullptr;
        for_each_parameter(definition, [&](const ps::Parameter& parameter) {
            if (parameter.annotation == nullptr && &parameter != exempt) {
                const auto at = start(syntax::ShapeNode(parameter));
                rows_.parameters.push_back({parameter.name, at.line, at.column});
            }
        });
        if (definition.returns == nullptr) {
            // Where the `def` starts, as the table of definitions has it.
            const common::DefinitionIdentityRow& at = definitions_.definition_at(position);
            rows_.returns.push_back({definition.name, at.line, at.column});
        }
    }

    // A function's scope starts with its annotated parameters and those named `self` or `cls`.
    void declare_parameters(std::uint32_t row) {
        scope_.clear();
        for_each_parameter(function(row), [&](const ps::Parameter& parameter) {
            if (parameter.annotation != nullptr || common::is_receiver_name(parameter.name)) {
                scope_.declare(parameter.name);
            }
        });
    }

    void bind(const ps::Statement& statement,
              std::vector<std::pair<std::uint64_t, std::uint32_t>>& keys) {
        if (const auto* annotated = statement.as<ps::AnnAssign>()) {
            if (const auto* name = annotated->target->as<ps::Name>()) {
                scope_.declare(name->id);
            }
            return;
        }
        const bool literal = is_literal_assignment(statement);
        std::span<const ps::Expression* const> targets;
        if (const auto* assign = statement.as<ps::Assign>()) {
            targets = assign->targets;
        } else {
            targets = {&statement.as<ps::AugAssign>()->target, 1};
        }
        std::uint32_t place = 0;
        for (const ps::Expression* target : targets) {
            const auto* name = target->as<ps::Name>();
            if (name == nullptr || name->id == "_" || !scope_.declare(name->id)) {
                continue;
            }
            const auto at = start(syntax::ShapeNode(*target));
            keys.emplace_back((static_cast<std::uint64_t>(statement.range.start) << 32) | place++,
                              static_cast<std::uint32_t>(keys.size()));
            rows_.locals.push_back({name->id, at.line, at.column, literal});
        }
    }

    const syntax::NodesWithParents& walk_;
    const Definitions& definitions_;
    std::string_view source_;
    AnnotationRows& rows_;
    const positions::LineLocator& lines_;
    Scope scope_;
    // Per function of function_positions(), its place in source order; and the reverse.
    std::vector<std::uint32_t> ranks_;
    std::vector<std::uint32_t> by_rank_;
};

}  // namespace

void indexed_function_rows(const syntax::NodesWithParents& walk, const Definitions& definitions,
                           const positions::LineLocator& lines, std::string_view source,
                           AnnotationRows& rows) {
    FunctionRows found(walk, definitions, lines, source, rows);
    found.add_signatures();
    found.add_locals();
}

}  // namespace tovra::facts::families::annotation::detail
