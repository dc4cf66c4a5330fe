/*
 * Answers yes-or-no questions about Python statements, tests and modules, and lists the names an
 * assignment binds, from node types and spelling alone. Imports and aliases are not resolved, so a
 * renamed `TYPE_CHECKING` is not recognised. The base name of an annotation and the dotted name of
 * a decorator come from the helpers in names.hpp, and the code here compares the text they return.
 */
#include "facts/naming/statements.hpp"

#include "facts/naming/names.hpp"

namespace tovra::facts::naming {
namespace {

// Null and anything but a bare name count as not public, so a caller may pass an optional node
// unchecked.
bool is_public_name(const python_syntax::Expression* expression) noexcept {
    const auto* name = expression != nullptr ? expression->as<python_syntax::Name>() : nullptr;
    return name != nullptr && !starts_with(name->id, "_");
}

bool is_name(const python_syntax::Expression& expression, std::string_view id) noexcept {
    const auto* name = expression.as<python_syntax::Name>();
    return name != nullptr && name->id == id;
}

bool is_main_comparison(const python_syntax::Compare& compare) noexcept {
    // The sizes are tested first because `front()` needs a non-empty list. A chain such as
    // `__name__ == "__main__" == x` has two operators and fails here, as does a comparison with
    // the name on the right.
    if (compare.ops.size() != 1 || compare.comparators.size() != 1 ||
        compare.ops.front() != python_syntax::CompareOperator::equal ||
        !is_name(*compare.left, "__name__")) {
        return false;
    }
    const auto* text = compare.comparators.front()->as<python_syntax::StringLiteral>();
    return text != nullptr && text->value == "__main__";
}

}  // namespace

bool is_string_statement(const python_syntax::Statement& statement) noexcept {
    const auto* expression = statement.as<python_syntax::ExpressionStatement>();
    return expression != nullptr && expression->value->is<python_syntax::StringLiteral>();
}

bool is_empty_or_docstring_only(const python_syntax::Module& module) noexcept {
    return module.body.empty() ||
           (module.body.size() == 1 && is_string_statement(*module.body.front()));
}

bool is_public_type_alias(const python_syntax::Statement& statement) noexcept {
    if (const auto* annotated = statement.as<python_syntax::AnnAssign>()) {
        // An annotation without a base name gives an empty optional, which never equals
        // "TypeAlias".
        return is_public_name(annotated->target) &&
               subscript_base_name(*annotated->annotation) == "TypeAlias";
    }
    if (const auto* alias = statement.as<python_syntax::TypeAlias>()) {
        return is_public_name(alias->name);
    }
    return false;
}

bool is_nonexecuting_guard(const python_syntax::Expression& test) noexcept {
    if (is_name(test, "TYPE_CHECKING")) {
        return true;
    }
    const auto* compare = test.as<python_syntax::Compare>();
    return compare != nullptr && is_main_comparison(*compare);
}

std::vector<std::string_view> assignment_target_names(const python_syntax::Statement& statement) {
    std::vector<std::string_view> names;
    if (const auto* assignment = statement.as<python_syntax::Assign>()) {
        for (const python_syntax::Expression* target : assignment->targets) {
            // A tuple, attribute or subscript target is skipped whole while plain names beside it
            // are kept: `a = b.c = 1` gives a.
            if (const auto* name = target->as<python_syntax::Name>()) {
                names.push_back(name->id);
            }
        }
    } else if (const auto* annotated = statement.as<python_syntax::AnnAssign>()) {
        if (const auto* name = annotated->target->as<python_syntax::Name>()) {
            names.push_back(name->id);
        }
    }
    return names;
}

bool is_rule_decorated_function(const python_syntax::Statement& statement) {
    const auto* function = statement.as<python_syntax::FunctionDef>();
    if (function == nullptr) {
        return false;
    }
    for (const python_syntax::Decorator* decorator : function->decorators) {
        const std::string name = decorator_name(*decorator->expression);
        const std::size_t dot = name.rfind('.');
        // `last` views `name`, which lives until the end of this pass. For `pkg.rules.rule` the
        // last dot is at 9, so the view starts at 10 and reads "rule".
        const std::string_view last = dot == std::string::npos
                                          ? std::string_view(name)
                                          : std::string_view(name).substr(dot + 1);
        if (last == "rule") {
            return true;
        }
    }
    return false;
}

}  // namespace tovra::facts::naming
