#include <algorithm>

#include "facts/families/declaration/detail/rows.hpp"
#include "facts/naming/classes.hpp"
#include "facts/naming/names.hpp"
#include "facts/naming/statements.hpp"

namespace tovra::facts::families::declaration::detail {
namespace {

bool is_import(const python_syntax::Statement& statement) noexcept {
    return statement.is<python_syntax::Import>() || statement.is<python_syntax::ImportFrom>();
}

// `if TYPE_CHECKING:` (or `typing.TYPE_CHECKING`) holding imports only, with no other branch.
bool is_type_checking_imports(const python_syntax::If& branch) {
    return branch.clauses.empty() && naming::subscript_base_name(*branch.test) == "TYPE_CHECKING" &&
           std::all_of(branch.body.begin(), branch.body.end(),
                       [](const python_syntax::Statement* inner) { return is_import(*inner); });
}

void classify_class(const python_syntax::ClassDef& definition, ModuleStatementRow& row) {
    row.class_name = std::string(definition.name);
    row.is_model_class = naming::is_model_class(definition);
    row.is_type_class = naming::is_type_class(definition);
    row.is_exception_class = naming::is_exception_class(definition);
    row.has_dataclass_decorator = naming::dataclass_decorator(definition) != nullptr;
}

ModuleStatementRow statement_row(const python_syntax::Statement& statement,
                                 const ModuleSource& module) {
    ModuleStatementRow row;
    for (const std::string_view name : naming::assignment_target_names(statement)) {
        row.names.emplace_back(name);
        row.assigns_all = row.assigns_all || name == "__all__";
    }
    const LinePosition at = module.start(statement);
    row.line = at.line;
    row.column = at.column;
    if (const auto* function = statement.as<python_syntax::FunctionDef>()) {
        row.function_name = std::string(function->name);
        row.is_rule_function = naming::is_rule_decorated_function(statement);
    } else if (const auto* definition = statement.as<python_syntax::ClassDef>()) {
        classify_class(*definition, row);
    } else if (const auto* branch = statement.as<python_syntax::If>()) {
        row.is_type_checking_imports = is_type_checking_imports(*branch);
        row.is_nonexecuting_guard = naming::is_nonexecuting_guard(*branch->test);
    }
    row.is_import = is_import(statement);
    row.is_assignment =
        statement.is<python_syntax::Assign>() || statement.is<python_syntax::AnnAssign>();
    row.is_type_statement = statement.is<python_syntax::TypeAlias>();
    row.is_string_expression = naming::is_string_statement(statement);
    return row;
}

}  // namespace

void collect_statement_rows(const ModuleSource& module, ModuleDeclarationRows& rows) {
    auto body = module.module.body;
    if (!body.empty() && naming::is_string_statement(*body.front())) {
        body = body.subspan(1);  // the docstring
    }
    rows.statements.reserve(body.size());
    for (const python_syntax::Statement* statement : body) {
        rows.statements.push_back(statement_row(*statement, module));
        if (rows.statements.back().assigns_all) {
            rows.all_assignments.push_back(
                {rows.statements.back().line, rows.statements.back().column});
        }
    }
}

}  // namespace tovra::facts::families::declaration::detail
