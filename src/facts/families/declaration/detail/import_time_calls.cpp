#include <vector>

#include "facts/common/statement_order.hpp"
#include "facts/families/declaration/detail/rows.hpp"
#include "facts/naming/statements.hpp"
#include "facts/syntax/children.hpp"

namespace tovra::facts::families::declaration::detail {
namespace {

using syntax::ShapeKind;
using syntax::ShapeNode;
using syntax::ChildCollector;

// What is visited below a node: its children, or for an `if` or `elif` guarded by a test that
// does not run at import time, only the branches after it. Nothing below a function definition
// or a call statement.
void collect_visited(const ShapeNode& node, const ModuleSource& module, ChildCollector& children,
                     ModuleDeclarationRows& rows) {
    if (node.kind() == ShapeKind::elif_clause) {
        const auto clauses = node.elif_clauses();
        if (naming::is_nonexecuting_guard(*clauses.front()->test)) {
            return children.push_clause_orelse(clauses.subspan(1));
        }
        return children.collect(node);
    }
    if (node.kind() != ShapeKind::statement) {
        return children.collect(node);
    }
    const python_syntax::Statement& statement = node.statement();
    if (statement.is<python_syntax::FunctionDef>()) {
        return;
    }
    if (const auto* expression = statement.as<python_syntax::ExpressionStatement>()) {
        if (expression->value->is<python_syntax::Call>()) {
            rows.import_time_calls.push_back(module.start(statement));
        }
        return;
    }
    if (const auto* branch = statement.as<python_syntax::If>()) {
        if (naming::is_nonexecuting_guard(*branch->test)) {
            return children.push_clause_orelse(branch->clauses);
        }
    }
    children.collect(node);
}

}  // namespace

// Depth first in source order, with a stack of nodes still to visit instead of recursion.
void collect_import_time_calls(const ModuleSource& module, ModuleDeclarationRows& rows) {
    std::vector<ShapeNode> pending;
    for (auto statement = module.module.body.rbegin(); statement != module.module.body.rend();
         ++statement) {
        pending.emplace_back(**statement);
    }
    ChildCollector children;
    while (!pending.empty()) {
        const ShapeNode node = pending.back();
        pending.pop_back();
        children.clear();
        collect_visited(node, module, children, rows);
        for (auto child = children.end(); child != children.begin();) {
            --child;
            if (common::holds_statements(*child)) {
                pending.push_back(*child);
            }
        }
    }
}

}  // namespace tovra::facts::families::declaration::detail
