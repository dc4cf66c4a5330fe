#include "facts/mutations/parameter_scan.hpp"

#include <algorithm>
#include <cstddef>

#include "facts/common/function_lookups.hpp"
#include "facts/common/numbered_texts.hpp"
#include "facts/mutations/mutators.hpp"
#include "facts/naming/names.hpp"

namespace tovra::facts::mutations {
namespace {

namespace ps = platform::python_syntax;
using syntax::ShapeKind;
using syntax::ShapeNode;

constexpr std::uint32_t kNoFunction = common::EnclosingDefinitions::kNoFunction;

// The names a node may change, in order: the root of a mutating call's receiver, or the roots of
// an assignment's attribute and subscript targets.
void collect_roots(const ShapeNode& node, std::vector<std::string_view>& roots) {
    roots.clear();
    const auto add = [&roots](std::optional<std::string_view> root) {
        if (root) {
            roots.push_back(*root);
        }
    };
    if (node.kind() == ShapeKind::expression) {
        const auto* call = node.expression().as<ps::Call>();
        if (call != nullptr && is_mutator_call(*call)) {
            add(attribute_root_name(*call->func));
        }
    } else if (node.kind() == ShapeKind::statement) {
        const ps::Statement& statement = node.statement();
        if (const auto* assign = statement.as<ps::Assign>()) {
            for (const ps::Expression* target : assign->targets) {
                add(changed_root_name(*target));
            }
        } else if (const auto* augmented = statement.as<ps::AugAssign>()) {
            add(changed_root_name(*augmented->target));
        } else if (const auto* annotated = statement.as<ps::AnnAssign>()) {
            add(changed_root_name(*annotated->target));
        }
    }
}

// The order of a function's parameter names: by length, then by their bytes (most names differ
// in length, which saves comparing the bytes).
bool shorter_or_before(std::string_view left, std::string_view right) noexcept {
    return left.size() != right.size() ? left.size() < right.size() : left < right;
}

bool is_setter(const ps::FunctionDef& function) {
    for (const ps::Decorator* decorator : function.decorators) {
        if (naming::ends_with(naming::decorator_name(*decorator->expression), ".setter")) {
            return true;
        }
    }
    return false;
}

// Functions are numbered by their row in the order of the function family, as the table of
// definitions numbers them: it knows the row of the nearest function above any node, and so the
// row of the one above each function. Only the nodes that can change a parameter (assignment
// statements, calls of mutating methods, `return` statements) are visited, through the table's
// lists of nodes by kind.
class ParameterScan {
  public:
    ParameterScan(const syntax::NodesWithParents& walk,
                  const common::EnclosingDefinitions& definitions, Occurrences occurrences)
        : walk_(walk), definitions_(definitions), occurrences_(occurrences) {}

    std::vector<MutatingFunction> run() {
        const std::vector<std::size_t>& positions = definitions_.function_positions();
        if (positions.empty()) {
            return {};
        }
        number_functions(positions);
        scan_mutations();
        if (any_mutation_) {
            mark_returned_names();
        }
        return mutating_functions();
    }

  private:
    // What is known of a parameter of a function: whether it has a mutation already, whether a
    // `return` of the function names it.
    static constexpr std::uint8_t kMutated = 1;
    static constexpr std::uint8_t kReturned = 2;
    static constexpr std::uint32_t kNoParameter = UINT32_MAX;

    struct FunctionRow {
        const ps::FunctionDef* function = nullptr;
        std::uint32_t outer = kNoFunction;  // the row of the enclosing function
        // The function's parameters in parameters_: sorted, each name once.
        std::uint32_t first_parameter = 0;
        std::uint32_t parameter_count = 0;
        std::vector<ParameterMutation> mutations;
    };

    void number_functions(const std::vector<std::size_t>& positions) {
        rows_.resize(positions.size());
        for (std::size_t row = 0; row < positions.size(); ++row) {
            FunctionRow& function = rows_[row];
            function.function = walk_.nodes[positions[row]].statement().as<ps::FunctionDef>();
            function.outer =
                definitions_.nearest_function_row(static_cast<std::uint32_t>(positions[row]));
            function.first_parameter = static_cast<std::uint32_t>(parameters_.size());
            common::for_each_parameter(*function.function->parameters,
                                       [this](const ps::Parameter& parameter) {
                                           if (!common::is_receiver_name(parameter.name)) {
                                               parameters_.push_back(parameter.name);
                                           }
                                       });
            const auto first = parameters_.begin() + function.first_parameter;
            std::sort(first, parameters_.end(), shorter_or_before);
            parameters_.erase(std::unique(first, parameters_.end()), parameters_.end());
            function.parameter_count =
                static_cast<std::uint32_t>(parameters_.size()) - function.first_parameter;
        }
        flags_.assign(parameters_.size(), 0);
    }

    // The place of `name` in parameters_ among the function's parameters, or kNoParameter.
    std::uint32_t parameter_of(const FunctionRow& row, std::string_view name) const noexcept {
        const auto first = parameters_.begin() + row.first_parameter;
        const auto last = first + row.parameter_count;
        const auto found = std::lower_bound(first, last, name, shorter_or_before);
        return found != last && common::same_text(*found, name)
                   ? static_cast<std::uint32_t>(found - parameters_.begin())
                   : kNoParameter;
    }

    // The assignments with an attribute or subscript target and the mutating calls inside some
    // function, in walk order: each list of the table is in walk order, and each list found is
    // merged into those before it. (An assignment whose targets are all names, the most common,
    // changes no parameter.)
    std::vector<std::uint32_t> mutating_nodes() const {
        std::vector<std::uint32_t> nodes;
        const auto inside = [this](std::uint32_t position) {
            return definitions_.nearest_function_row(position) != kNoFunction;
        };
        const auto changes_part = [this](std::uint32_t position) {
            const ps::Statement& statement = walk_.nodes[position].statement();
            const auto part = [](const ps::Expression* target) {
                return target->is<ps::Attribute>() || target->is<ps::Subscript>();
            };
            if (const auto* assign = statement.as<ps::Assign>()) {
                return std::ranges::any_of(assign->targets, part);
            }
            if (const auto* augmented = statement.as<ps::AugAssign>()) {
                return part(augmented->target);
            }
            return part(statement.as<ps::AnnAssign>()->target);
        };
        const auto merge_from = [&nodes](std::size_t middle) {
            std::inplace_merge(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(middle),
                               nodes.end());
        };
        for (const ps::StatementKind kind :
             {ps::StatementKind::Assign, ps::StatementKind::AugAssign,
              ps::StatementKind::AnnAssign}) {
            const std::size_t middle = nodes.size();
            for (const std::uint32_t position : definitions_.positions_of(kind)) {
                if (changes_part(position) && inside(position)) {
                    nodes.push_back(position);
                }
            }
            merge_from(middle);
        }
        const std::size_t middle = nodes.size();
        for (const std::uint32_t position : definitions_.positions_of(ps::ExpressionKind::Call)) {
            if (is_mutator_call(*walk_.nodes[position].expression().as<ps::Call>()) &&
                inside(position)) {
                nodes.push_back(position);
            }
        }
        merge_from(middle);
        return nodes;
    }

    void scan_mutations() {
        std::vector<std::string_view> roots;
        for (const std::uint32_t position : mutating_nodes()) {
            collect_roots(walk_.nodes[position], roots);
            if (roots.empty()) {
                continue;
            }
            for (std::uint32_t row = definitions_.nearest_function_row(position);
                 row != kNoFunction; row = rows_[row].outer) {
                record(rows_[row], roots, position);
            }
        }
    }

    // The first root that is a parameter of the function, unless only first mutations are kept
    // and that parameter has one already.
    void record(FunctionRow& row, const std::vector<std::string_view>& roots, std::uint32_t node) {
        for (const std::string_view root : roots) {
            const std::uint32_t parameter = parameter_of(row, root);
            if (parameter == kNoParameter) {
                continue;
            }
            if (occurrences_ == Occurrences::every || (flags_[parameter] & kMutated) == 0) {
                flags_[parameter] |= kMutated;
                row.mutations.push_back({parameters_[parameter], node, false});
                any_mutation_ = true;
            }
            return;
        }
    }

    // The parameters named in the value of every `return`, for each enclosing function that has
    // mutations.
    void mark_returned_names() {
        std::vector<std::string_view> names;
        for (const std::uint32_t position : definitions_.positions_of(ps::StatementKind::Return)) {
            const auto* answer = walk_.nodes[position].statement().as<ps::Return>();
            if (answer->value == nullptr || !mutates_around(position)) {
                continue;
            }
            names.clear();
            for (const ShapeNode& part : syntax::breadth_first_from(ShapeNode(*answer->value))) {
                if (part.kind() == ShapeKind::expression) {
                    if (const auto* name = part.expression().as<ps::Name>()) {
                        names.push_back(name->id);
                    }
                }
            }
            for (std::uint32_t row = definitions_.nearest_function_row(position);
                 row != kNoFunction; row = rows_[row].outer) {
                if (rows_[row].mutations.empty()) {
                    continue;
                }
                for (const std::string_view name : names) {
                    if (const std::uint32_t parameter = parameter_of(rows_[row], name);
                        parameter != kNoParameter) {
                        flags_[parameter] |= kReturned;
                    }
                }
            }
        }
    }

    bool mutates_around(std::uint32_t node) const noexcept {
        for (std::uint32_t row = definitions_.nearest_function_row(node); row != kNoFunction;
             row = rows_[row].outer) {
            if (!rows_[row].mutations.empty()) {
                return true;
            }
        }
        return false;
    }

    std::vector<MutatingFunction> mutating_functions() {
        std::vector<MutatingFunction> found;
        for (FunctionRow& row : rows_) {
            if (row.mutations.empty()) {
                continue;
            }
            for (ParameterMutation& mutation : row.mutations) {
                mutation.is_returned =
                    (flags_[parameter_of(row, mutation.parameter)] & kReturned) != 0;
            }
            found.push_back({row.function, common::is_dunder_name(row.function->name),
                             is_setter(*row.function), std::move(row.mutations)});
        }
        return found;
    }

    const syntax::NodesWithParents& walk_;
    const common::EnclosingDefinitions& definitions_;
    const Occurrences occurrences_;
    std::vector<FunctionRow> rows_;
    std::vector<std::string_view> parameters_;
    std::vector<std::uint8_t> flags_;  // per entry of parameters_
    bool any_mutation_ = false;
};

}  // namespace

std::vector<MutatingFunction> scan_parameter_mutations(
    const syntax::NodesWithParents& walk, const common::EnclosingDefinitions& definitions,
    Occurrences occurrences) {
    return ParameterScan(walk, definitions, occurrences).run();
}

}  // namespace tovra::facts::mutations
