#include "facts/mutations/parameter_scan.hpp"

#include <cstddef>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "facts/common/function_lookups.hpp"
#include "facts/mutations/mutators.hpp"
#include "facts/naming/names.hpp"

namespace tovra::facts::mutations {
namespace {

namespace ps = platform::python_syntax;
using syntax::ShapeKind;
using syntax::ShapeNode;

constexpr std::uint32_t kNoFunction = UINT32_MAX;

const ps::FunctionDef* function_of(const ShapeNode& node) noexcept {
    return node.kind() == ShapeKind::statement ? node.statement().as<ps::FunctionDef>() : nullptr;
}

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

bool is_setter(const ps::FunctionDef& function) {
    for (const ps::Decorator* decorator : function.decorators) {
        if (naming::ends_with(naming::decorator_name(*decorator->expression), ".setter")) {
            return true;
        }
    }
    return false;
}

// Functions are numbered by their row in the order of the function family. Every node knows the
// row of the nearest function above it, and every function the row of the one above it, so the
// functions enclosing a node are found without walking the nodes between them.
class ParameterScan {
  public:
    ParameterScan(const syntax::NodesWithParents& walk, Occurrences occurrences)
        : walk_(walk), occurrences_(occurrences) {}

    std::vector<MutatingFunction> run(const std::vector<std::size_t>* functions) {
        std::vector<std::size_t> found;
        if (functions == nullptr) {
            found = common::function_positions(walk_.nodes);
            functions = &found;
        }
        const std::vector<std::size_t>& positions = *functions;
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
    struct FunctionRow {
        const ps::FunctionDef* function = nullptr;
        std::uint32_t outer = kNoFunction;  // the row of the enclosing function
        std::set<std::string_view> parameters;
        std::vector<ParameterMutation> mutations;
        std::unordered_set<std::string_view> mutated;
        std::unordered_set<std::string_view> returned;
    };

    void number_functions(const std::vector<std::size_t>& positions) {
        std::unordered_map<std::uint32_t, std::uint32_t> row_of_node;
        rows_.resize(positions.size());
        for (std::size_t row = 0; row < positions.size(); ++row) {
            rows_[row].function = function_of(walk_.nodes[positions[row]]);
            rows_[row].parameters = common::nonreceiver_parameter_names(*rows_[row].function);
            row_of_node.emplace(static_cast<std::uint32_t>(positions[row]),
                                static_cast<std::uint32_t>(row));
        }
        // Parents come before their children in the list.
        enclosing_.assign(walk_.nodes.size(), kNoFunction);
        for (std::size_t i = 1; i < walk_.nodes.size(); ++i) {
            const std::uint32_t parent = walk_.parents[i];
            enclosing_[i] = function_of(walk_.nodes[parent]) != nullptr ? row_of_node.at(parent)
                                                                          : enclosing_[parent];
        }
        for (std::size_t row = 0; row < positions.size(); ++row) {
            rows_[row].outer = enclosing_[positions[row]];
        }
    }

    void scan_mutations() {
        std::vector<std::string_view> roots;
        for (std::size_t i = 0; i < walk_.nodes.size(); ++i) {
            collect_roots(walk_.nodes[i], roots);
            if (roots.empty()) {
                continue;
            }
            for (std::uint32_t row = enclosing_[i]; row != kNoFunction; row = rows_[row].outer) {
                record(rows_[row], roots, static_cast<std::uint32_t>(i));
            }
        }
    }

    // The first root that is a parameter of the function, unless only first mutations are kept
    // and that parameter has one already.
    void record(FunctionRow& row, const std::vector<std::string_view>& roots, std::uint32_t node) {
        for (const std::string_view root : roots) {
            if (!row.parameters.contains(root)) {
                continue;
            }
            if (occurrences_ == Occurrences::every || row.mutated.insert(root).second) {
                row.mutations.push_back({root, node, false});
                any_mutation_ = true;
            }
            return;
        }
    }

    // The names in the value of every `return`, for each enclosing function that has mutations.
    void mark_returned_names() {
        std::vector<std::string_view> names;
        for (std::size_t i = 0; i < walk_.nodes.size(); ++i) {
            const ShapeNode& node = walk_.nodes[i];
            const auto* answer =
                node.kind() == ShapeKind::statement ? node.statement().as<ps::Return>() : nullptr;
            if (answer == nullptr || answer->value == nullptr || !mutates_around(i)) {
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
            for (std::uint32_t row = enclosing_[i]; row != kNoFunction; row = rows_[row].outer) {
                if (!rows_[row].mutations.empty()) {
                    rows_[row].returned.insert(names.begin(), names.end());
                }
            }
        }
    }

    bool mutates_around(std::size_t node) const noexcept {
        for (std::uint32_t row = enclosing_[node]; row != kNoFunction; row = rows_[row].outer) {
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
                mutation.is_returned = row.returned.contains(mutation.parameter);
            }
            found.push_back({row.function, common::is_dunder_name(row.function->name), is_setter(*row.function),
                             std::move(row.mutations)});
        }
        return found;
    }

    const syntax::NodesWithParents& walk_;
    const Occurrences occurrences_;
    std::vector<FunctionRow> rows_;
    std::vector<std::uint32_t> enclosing_;  // per node: the row of the nearest function above it
    bool any_mutation_ = false;
};

}  // namespace

std::vector<MutatingFunction> scan_parameter_mutations(
    const syntax::NodesWithParents& walk, Occurrences occurrences,
    const std::vector<std::size_t>* functions) {
    return ParameterScan(walk, occurrences).run(functions);
}

}  // namespace tovra::facts::mutations
