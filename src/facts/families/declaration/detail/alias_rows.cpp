/*
 * Records where type aliases are declared by running three lists of statements, already sorted by
 * kind, through one shared append step. Each list brings its own test, and the order of the three
 * calls fixes the order of the rows, which land behind whatever `type_declarations` already holds.
 */
#include "facts/families/declaration/detail/rows.hpp"
#include "facts/naming/names.hpp"
#include "facts/naming/statements.hpp"

namespace tovra::facts::families::declaration::detail {
namespace {

// `NewType(...)` or `typing.NewType(...)`.
bool is_new_type_call(const python_syntax::Expression* value) {
    // A null value is accepted because an annotated assignment may have none, as in `x: int`.
    const auto* call = value != nullptr ? value->as<python_syntax::Call>() : nullptr;
    if (call == nullptr ||
        (!call->func->is<python_syntax::Name>() && !call->func->is<python_syntax::Attribute>())) {
        // Only a called name or attribute is looked at further; in `make()("Id", int)` the callee
        // is itself a call and is refused here.
        return false;
    }
    return naming::subscript_base_name(*call->func) == "NewType";
}

template <class Test>
void append_aliases(Statements statements, const ModuleSource& module, Test test,
                    ModuleDeclarationRows& rows) {
    for (const python_syntax::Statement* statement : statements) {
        if (test(*statement)) {
            const LinePosition at = module.start(*statement);
            // An alias is never marked private, so `_Id = NewType("_Id", int)` is recorded with
            // false as well.
            rows.type_declarations.push_back({at.line, at.column, false});
        }
    }
}

}  // namespace

void collect_alias_rows(const StatementsByKind& statements, const ModuleSource& module,
                        ModuleDeclarationRows& rows) {
    append_aliases(statements.assignments, module,
                   [](const python_syntax::Statement& statement) {
                       // The cast is dereferenced unchecked, so this list must hold nothing but
                       // plain assignments.
                       return is_new_type_call(statement.as<python_syntax::Assign>()->value);
                   },
                   rows);
    append_aliases(statements.annotated_assignments, module,
                   [](const python_syntax::Statement& statement) {
                       return naming::is_public_type_alias(statement) ||
                              is_new_type_call(statement.as<python_syntax::AnnAssign>()->value);
                   },
                   rows);
    append_aliases(statements.type_aliases, module, naming::is_public_type_alias, rows);
}

}  // namespace tovra::facts::families::declaration::detail
