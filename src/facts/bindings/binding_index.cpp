/*
 * Builds lookup tables from a module's top-level statements in one pass, then answers queries from
 * them without looking at the tree's body again. Imports go into two tables by form, and names
 * bound by other statements go into a set that overrides both. Conflicts are not settled while
 * building: every distinct import target is kept, and resolving a name fails unless exactly one
 * remains. Keys are views into the tree's text, while from-import rows own their strings.
 */
#include "facts/bindings/binding_index.hpp"

#include <algorithm>
#include <string>

#include "facts/bindings/expression_parts.hpp"
#include "facts/naming/statements.hpp"

namespace tovra::facts::bindings {
namespace {

// Repeating the same import leaves one value, so the name still resolves. Two different targets
// leave two, which resolve_expression treats as ambiguous.
template <class T>
void add_once(std::vector<T>& values, T value) {
    if (std::find(values.begin(), values.end(), value) == values.end()) {
        values.push_back(std::move(value));
    }
}

// The part of a dotted name before its first ".", the whole name when it has none.
std::string_view head_of(std::string_view dotted) {
    return dotted.substr(0, dotted.find('.'));
}

}  // namespace

BindingIndex::BindingIndex(const python_syntax::Module& module) {
    for (const python_syntax::Statement* statement : module.body) {
        if (const auto* import = statement->as<python_syntax::Import>()) {
            add_import(*import);
        } else if (const auto* from = statement->as<python_syntax::ImportFrom>()) {
            add_from_import(*from);
        } else if (const auto* function = statement->as<python_syntax::FunctionDef>()) {
            module_bindings_.insert(function->name);
        } else if (const auto* definition = statement->as<python_syntax::ClassDef>()) {
            module_bindings_.insert(definition->name);
        } else {
            // Every other kind of statement comes here, and assignment_target_names decides which
            // names it binds, if any.
            add_assignment(*statement);
        }
    }
}

void BindingIndex::add_import(const python_syntax::Import& statement) {
    for (const python_syntax::Alias* alias : statement.names) {
        // `import a.b.c` binds `a` to the module `a`; `import a.b.c as x` binds `x` to `a.b.c`.
        const std::string_view bound = alias->asname.empty() ? head_of(alias->name) : alias->asname;
        const std::string_view path = alias->asname.empty() ? bound : alias->name;
        // `import os` and `import os.path` both record `os` under `os`, so together they stay one
        // value and do not clash.
        add_once(module_imports_[bound], path);
    }
}

void BindingIndex::add_from_import(const python_syntax::ImportFrom& statement) {
    // A relative import names no absolute module to trace, so its names are left out of the index
    // altogether.
    if (statement.level != 0 || statement.module.empty()) {
        return;
    }
    for (const python_syntax::Alias* alias : statement.names) {
        // A star does not say which names it binds, so there is nothing to record.
        if (alias->name == "*") {
            continue;
        }
        const std::string_view bound = alias->asname.empty() ? alias->name : alias->asname;
        add_once(from_imports_[bound],
                 StaticReferenceRow{std::string(statement.module), std::string(alias->name)});
    }
}

void BindingIndex::add_assignment(const python_syntax::Statement& statement) {
    const auto names = naming::assignment_target_names(statement);
    // Runs before the value is examined, because any assigned name hides an import of that name,
    // whatever is assigned to it.
    module_bindings_.insert(names.begin(), names.end());
    const python_syntax::Expression* value = nullptr;
    if (const auto* assignment = statement.as<python_syntax::Assign>()) {
        value = assignment->value;
    } else if (const auto* annotated = statement.as<python_syntax::AnnAssign>()) {
        value = annotated->value;
    }
    // The value stays null for an annotation without one (`x: int`) and for statements of other
    // kinds.
    if (value != nullptr && display_elements(*value)) {
        for (const std::string_view name : names) {
            sequence_assignments_[name].push_back(value);
        }
    }
}

std::optional<StaticReferenceRow> BindingIndex::resolve_expression(
    const python_syntax::Expression& expression, const LocalNames& locals) const {
    const auto parts = expression_part_views(expression);
    if (!parts || parts->empty()) {
        return std::nullopt;
    }
    const std::string_view head = parts->front();
    // This test comes before the import tables are read, so a local or non-import binding wins
    // even where an import of the same name is recorded.
    if (locals.contains(head) || module_bindings_.contains(head)) {
        return std::nullopt;
    }
    if (parts->size() == 1) {
        const auto found = from_imports_.find(head);
        if (found == from_imports_.end() || found->second.size() != 1) {
            return std::nullopt;
        }
        return found->second.front();
    }
    const auto found = module_imports_.find(head);
    if (found == module_imports_.end() || found->second.size() != 1) {
        return std::nullopt;
    }
    StaticReferenceRow reference{std::string(found->second.front()), std::string(parts->back())};
    // The head was replaced by its module and the last part is the name, so only parts 1 to size -
    // 2 are appended. With `import a.b.c`, `a.b.c.D` starts from module "a", gains ".b" and ".c",
    // and gives ("a.b.c", "D").
    for (std::size_t i = 1; i + 1 < parts->size(); ++i) {
        reference.module.append(".").append((*parts)[i]);
    }
    return reference;
}

bool BindingIndex::is_rule_case_call(const python_syntax::Expression& expression,
                                     const LocalNames& locals) const {
    const auto* call = expression.as<python_syntax::Call>();
    if (call == nullptr) {
        return false;
    }
    // Aliases are followed, so after `from tovra import RuleCase as RC` the call `RC()` matches.
    // The module must be exactly "tovra": a RuleCase imported from `tovra.testing` does not.
    const auto reference = resolve_expression(*call->func, locals);
    return reference && reference->module == "tovra" && reference->name == "RuleCase";
}

// The span points into the index's own vector, so it must not outlive the index. An unknown name
// gives an empty span.
std::span<const python_syntax::Expression* const> BindingIndex::sequence_assignments(
    std::string_view name) const noexcept {
    const auto found = sequence_assignments_.find(name);
    if (found == sequence_assignments_.end()) {
        return {};
    }
    return found->second;
}

}  // namespace tovra::facts::bindings
