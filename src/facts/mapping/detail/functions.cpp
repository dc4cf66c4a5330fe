/*
 * Turns a function definition of the syntax tree into rows that own their text. extract_function
 * goes down from the definition to its parameters and body statements, and the expressions it
 * keeps become rows through expression_row, which pays from the one budget shared through Input.
 * The order of the steps therefore decides what stays filled in when that budget runs out:
 * parameter annotations are paid first, then the return annotation, then the statements from top
 * to bottom. Parameter names and assignment targets are copied without paying.
 */
#include "facts/mapping/detail/functions.hpp"

#include <set>
#include <string>

#include "facts/mapping/detail/collectors.hpp"
#include "facts/mapping/detail/expressions.hpp"
#include "facts/syntax/start_of.hpp"

namespace tovra::facts::mapping::detail {
namespace {

namespace ps = platform::python_syntax;

// An absent expression gives no row, while a present one gives a row even after the budget is
// spent, though an empty one. A missing annotation thus stays distinct from one that could not be
// paid for.
std::optional<MappingExpressionRow> optional_row(const ps::Expression* expression,
                                                 Input& input) {
    if (expression == nullptr) {
        return std::nullopt;
    }
    return expression_row(*expression, input);
}

MappingParameterRow parameter_row(const ps::Parameter& parameter, Input& input) {
    return {std::string(parameter.name), optional_row(parameter.annotation, input)};
}

std::vector<MappingParameterRow> parameter_rows(const ps::Parameters& parameters,
                                                Input& input) {
    std::vector<MappingParameterRow> rows;
    // Rows follow the groups, not the written order: `def f(a, *rest, b, **extra)` gives a, b,
    // rest, extra.
    for (const auto group : {parameters.posonly, parameters.args, parameters.kwonly}) {
        for (const ps::Parameter* parameter : group) {
            rows.push_back(parameter_row(*parameter, input));
        }
    }
    for (const ps::Parameter* single : {parameters.vararg, parameters.kwarg}) {
        if (single != nullptr) {
            rows.push_back(parameter_row(*single, input));
        }
    }
    return rows;
}

bool is_compound(const ps::Statement& statement) noexcept {
    switch (statement.kind) {
    case ps::StatementKind::For:
    case ps::StatementKind::While:
    case ps::StatementKind::If:
    case ps::StatementKind::With:
    case ps::StatementKind::Match:
    case ps::StatementKind::Try:
        return true;
    default:
        return false;
    }
}

// Target, annotation and value of an assignment to one plain name.
void fill_assignment(const ps::Statement& statement, Input& input,
                     MappingStatementRow& row) {
    if (const auto* assign = statement.as<ps::Assign>()) {
        // A chained `a = b = 1` has two targets and leaves both target and value unset.
        if (assign->targets.size() == 1) {
            if (const ps::Name* name = plain_name(assign->targets.front())) {
                row.target = std::string(name->id);
                row.value = expression_row(*assign->value, input);
            }
        }
    } else if (const auto* augmented = statement.as<ps::AugAssign>()) {
        // `x += 1` records x but no value row for the right side.
        if (const ps::Name* name = plain_name(augmented->target)) {
            row.target = std::string(name->id);
        }
    } else if (const auto* annotated = statement.as<ps::AnnAssign>()) {
        if (const ps::Name* name = plain_name(annotated->target)) {
            row.target = std::string(name->id);
            row.annotation = expression_row(*annotated->annotation, input);
            row.value = optional_row(annotated->value, input);
        }
    }
}

}  // namespace

MappingStatementRow statement_row(const ps::Statement& statement, Input& input) {
    MappingStatementRow row;
    row.is_compound = is_compound(statement);
    fill_assignment(statement, input, row);
    // The set puts the names in byte order and drops repeats, as the row's sorted list requires.
    std::set<std::string> names;
    collect_assigned_names(syntax::ShapeNode(statement), names);
    row.assigned_names.assign(names.begin(), names.end());
    collect_owned_calls(syntax::ShapeNode(statement), input, row.calls);
    return row;
}

MappingFunctionRow extract_function(const ps::FunctionDef& function,
                                    std::optional<std::string_view> class_name, Input& input,
                                    bool declarations_only) {
    MappingFunctionRow row;
    row.name = function.name;
    if (class_name) {
        row.class_name = std::string(*class_name);
    }
    // Leaving here makes no expression row, so declaration mode takes nothing from the budget.
    if (declarations_only) {
        row.line = input.lines.locate(function.range.start).line;
        return row;
    }
    row.line = syntax::start_of(syntax::ShapeNode(function), input.lines, input.source).line;
    row.parameters = parameter_rows(*function.parameters, input);
    row.returns = optional_row(function.returns, input);
    for (const ps::Statement* statement : function.body) {
        row.statements.push_back(statement_row(*statement, input));
    }
    return row;
}

}  // namespace tovra::facts::mapping::detail
