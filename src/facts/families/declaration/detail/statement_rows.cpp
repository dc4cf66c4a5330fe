/*
 * Builds one descriptive row for each top-level statement after the docstring. Assigned names and
 * the position are filled in first, then the details specific to functions, classes and `if`
 * statements, then the flags that apply to any kind. Class judgements are taken over from the
 * earlier class step through a cursor, so the statements have to be visited in body order. Rows
 * that assign `__all__` also have their position copied to a list of their own.
 */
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
    // The branch count is tested first, so a block with an `elif` or `else` is refused without
    // looking at its test or body.
    return branch.clauses.empty() && naming::subscript_base_name(*branch.test) == "TYPE_CHECKING" &&
           std::all_of(branch.body.begin(), branch.body.end(),
                       [](const python_syntax::Statement* inner) { return is_import(*inner); });
}

void classify_class(const python_syntax::ClassDef& definition, const naming::ClassKinds& kinds,
                    ModuleStatementRow& row) {
    row.class_name = std::string(definition.name);
    row.is_model_class = kinds.is_model;
    row.is_type_class = kinds.is_type;
    row.is_exception_class = kinds.is_exception;
    row.has_dataclass_decorator = kinds.has_dataclass_decorator;
}

void add_name(ModuleStatementRow& row, const python_syntax::Expression& target) {
    // Only a plain name adds anything: `a = b = 1` gives both names, while the tuple target of `a,
    // b = pair` gives none.
    if (const auto* name = target.as<python_syntax::Name>()) {
        row.names.emplace_back(name->id);
        // Joined with the earlier value, so in `__all__ = names = []` the second target does not
        // clear what the first one set.
        row.assigns_all = row.assigns_all || name->id == "__all__";
    }
}

// The classes that collect_class_rows judged, met again at the top level in body order.
class JudgedClasses {
  public:
    // The two spans run in parallel, `kinds[i]` describing `classes[i]`; they are only viewed, so
    // their storage must outlive this object.
    JudgedClasses(Statements classes, std::span<const naming::ClassKinds> kinds)
        : classes_(classes), kinds_(kinds) {}

    naming::ClassKinds of(const python_syntax::Statement& statement) {
        // Statements are matched by address, and the cursor moves only on a match. If `A` holds a
        // nested `C` and is followed by `B`, the breadth-first list is `A`, `B`, `C`: the queries
        // for `A` and `B` use entries 0 and 1, and `C` is never asked for.
        if (next_ < classes_.size() && next_ < kinds_.size() && classes_[next_] == &statement) {
            return kinds_[next_++];
        }
        // A class that is not next in the list is judged afresh, so a short or differently ordered
        // list costs time but does not yield another class's kinds.
        return naming::class_kinds(*statement.as<python_syntax::ClassDef>());
    }

  private:
    Statements classes_;
    std::span<const naming::ClassKinds> kinds_;
    // Index of the next judgement to hand out; it never moves back.
    std::size_t next_ = 0;
};

ModuleStatementRow statement_row(const python_syntax::Statement& statement,
                                 const ModuleSource& module, JudgedClasses& classes) {
    ModuleStatementRow row;
    // The plain names that naming::assignment_target_names lists.
    if (const auto* assignment = statement.as<python_syntax::Assign>()) {
        row.names.reserve(assignment->targets.size());
        for (const python_syntax::Expression* target : assignment->targets) {
            add_name(row, *target);
        }
    } else if (const auto* annotated = statement.as<python_syntax::AnnAssign>()) {
        add_name(row, *annotated->target);
    }
    const LinePosition at = module.start(statement);
    row.line = at.line;
    row.column = at.column;
    if (const auto* function = statement.as<python_syntax::FunctionDef>()) {
        row.function_name = std::string(function->name);
        row.is_rule_function = naming::is_rule_decorated_function(statement);
    } else if (const auto* definition = statement.as<python_syntax::ClassDef>()) {
        // Asking for the judgement advances the cursor, so it is done exactly once per class
        // statement.
        classify_class(*definition, classes.of(statement), row);
    } else if (const auto* branch = statement.as<python_syntax::If>()) {
        // The two flags are independent: `if TYPE_CHECKING:` with imports and an `else` is a
        // guard, but not a block of type-checking imports.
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

void collect_statement_rows(const ModuleSource& module, Statements classes,
                            std::span<const naming::ClassKinds> kinds, ModuleDeclarationRows& rows) {
    auto body = module.module.body;
    if (!body.empty() && naming::is_string_statement(*body.front())) {
        // Only the first statement can be dropped; a later lone string keeps its row and is
        // flagged as a string expression.
        body = body.subspan(1);  // the docstring
    }
    JudgedClasses judged(classes, kinds);
    rows.statements.reserve(body.size());
    for (const python_syntax::Statement* statement : body) {
        rows.statements.push_back(statement_row(*statement, module, judged));
        // The flag was set while the names were collected, so the names need not be searched
        // again; even `__all__ = __all__ = []` adds a single position.
        if (rows.statements.back().assigns_all) {
            rows.all_assignments.push_back(
                {rows.statements.back().line, rows.statements.back().column});
        }
    }
}

}  // namespace tovra::facts::families::declaration::detail
