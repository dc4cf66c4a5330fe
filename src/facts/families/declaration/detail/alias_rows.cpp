#include "facts/families/declaration/detail/rows.hpp"
#include "facts/naming/names.hpp"
#include "facts/naming/statements.hpp"

namespace tovra::facts::families::declaration::detail {
namespace {

// `NewType(...)` or `typing.NewType(...)`.
bool is_new_type_call(const python_syntax::Expression* value) {
    const auto* call = value != nullptr ? value->as<python_syntax::Call>() : nullptr;
    if (call == nullptr ||
        (!call->func->is<python_syntax::Name>() && !call->func->is<python_syntax::Attribute>())) {
        return false;
    }
    return naming::subscript_base_name(*call->func) == "NewType";
}

bool is_new_type_assignment(const python_syntax::Statement& statement) {
    const auto* assignment = statement.as<python_syntax::Assign>();
    return assignment != nullptr && is_new_type_call(assignment->value);
}

bool is_annotated_alias(const python_syntax::Statement& statement) {
    const auto* annotated = statement.as<python_syntax::AnnAssign>();
    return annotated != nullptr &&
           (naming::is_public_type_alias(statement) || is_new_type_call(annotated->value));
}

bool is_public_type_statement(const python_syntax::Statement& statement) {
    return statement.is<python_syntax::TypeAlias>() && naming::is_public_type_alias(statement);
}

template <class Test>
void append_aliases(Statements statements, const ModuleSource& module, Test test,
                    ModuleDeclarationRows& rows) {
    for (const python_syntax::Statement* statement : statements) {
        if (test(*statement)) {
            const LinePosition at = module.start(*statement);
            rows.type_declarations.push_back({at.line, at.column, false});
        }
    }
}

}  // namespace

void collect_alias_rows(Statements statements, const ModuleSource& module,
                        ModuleDeclarationRows& rows) {
    append_aliases(statements, module, is_new_type_assignment, rows);
    append_aliases(statements, module, is_annotated_alias, rows);
    append_aliases(statements, module, is_public_type_statement, rows);
}

}  // namespace tovra::facts::families::declaration::detail
