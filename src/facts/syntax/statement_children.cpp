// The children of statements, definitions and `if` clause chains.
#include "facts/syntax/children.hpp"

namespace tovra::facts::syntax {

namespace ps = platform::python_syntax;

// Turns the flat clause list into Python's nested `orelse`. For `if a`, `elif b`, `else`, the list
// holds `b` and the `else`, and a single `elif` node is appended that carries both. An empty list
// adds nothing.
void ChildCollector::push_clause_orelse(ps::NodeList<ps::IfClause> clauses) {
    if (clauses.empty()) {
        return;
    }
    // A null test marks the `else` clause. Its statements become direct children, with no node for
    // the clause itself.
    if (clauses.front()->test == nullptr) {
        push_all(clauses.front()->body);
        return;
    }
    // The node keeps the address of the clause array and its length, so the array must live as
    // long as the node.
    append(ShapeNode::elif_clause(clauses));
}

// A decorator adds its expression as the child; the `Decorator` wrapper has no node in the view.
void ChildCollector::push_decorators(ps::NodeList<ps::Decorator> decorators) {
    for (const ps::Decorator* decorator : decorators) {
        append(ShapeNode(*decorator->expression));
    }
}

// Children follow the field order of `ast`, not the source order: decorators come after the body
// although they are written first, and type parameters come last. Reordering these calls would
// change the child order of the view.
void ChildCollector::collect_definition(const ps::FunctionDef& function) {
    append(ShapeNode(*function.parameters));
    push_all(function.body);
    push_decorators(function.decorators);
    push(function.returns);
    push_all(function.type_params);
}

void ChildCollector::collect_class(const ps::ClassDef& definition) {
    // The argument list may be null, so it is tested before its bases and keywords are read. For
    // `class C(A, metaclass=M)`, `A` comes first, then the keyword, then the body.
    if (definition.arguments != nullptr) {
        push_all(definition.arguments->positional);
        push_all(definition.arguments->keywords);
    }
    push_all(definition.body);
    push_decorators(definition.decorators);
    push_all(definition.type_params);
}

// Appends the direct children of one statement in the field order of `ast`. The kind decides the
// type passed to `as`, and the result is dereferenced at once, so label and type must stay paired.
void ChildCollector::collect_statement(const ps::Statement& statement) {
    switch (statement.kind) {
        case ps::StatementKind::FunctionDef:
            return collect_definition(*statement.as<ps::FunctionDef>());
        case ps::StatementKind::ClassDef:
            return collect_class(*statement.as<ps::ClassDef>());
        case ps::StatementKind::Return:
            return push(statement.as<ps::Return>()->value);
        case ps::StatementKind::Delete:
            return push_all(statement.as<ps::Delete>()->targets);
        // The type parameters stand between name and value, unlike in definitions, where they come
        // last.
        case ps::StatementKind::TypeAlias: {
            const auto& alias = *statement.as<ps::TypeAlias>();
            push(alias.name);
            push_all(alias.type_params);
            return push(alias.value);
        }
        // `a = b = c` gives `a`, `b`, `c`: the targets from left to right, then the value.
        case ps::StatementKind::Assign: {
            const auto& assign = *statement.as<ps::Assign>();
            push_all(assign.targets);
            return push(assign.value);
        }
        // The operator is not pushed; `x += 1` gives just `x` and `1`.
        case ps::StatementKind::AugAssign: {
            const auto& assign = *statement.as<ps::AugAssign>();
            push(assign.target);
            return push(assign.value);
        }
        case ps::StatementKind::AnnAssign: {
            const auto& assign = *statement.as<ps::AnnAssign>();
            push(assign.target);
            push(assign.annotation);
            return push(assign.value);
        }
        case ps::StatementKind::For: {
            const auto& loop = *statement.as<ps::For>();
            push(loop.target);
            push(loop.iter);
            push_all(loop.body);
            return push_all(loop.orelse);
        }
        case ps::StatementKind::While: {
            const auto& loop = *statement.as<ps::While>();
            push(loop.test);
            push_all(loop.body);
            return push_all(loop.orelse);
        }
        // `clauses` holds what follows the first branch, so the test and body of the `if` itself
        // are pushed here.
        case ps::StatementKind::If: {
            const auto& branch = *statement.as<ps::If>();
            push(branch.test);
            push_all(branch.body);
            return push_clause_orelse(branch.clauses);
        }
        case ps::StatementKind::With: {
            const auto& with = *statement.as<ps::With>();
            push_all(with.items);
            return push_all(with.body);
        }
        case ps::StatementKind::Match: {
            const auto& match = *statement.as<ps::Match>();
            push(match.subject);
            return push_all(match.cases);
        }
        case ps::StatementKind::Raise: {
            const auto& raise = *statement.as<ps::Raise>();
            push(raise.exc);
            return push(raise.cause);
        }
        // Handlers come before the `else` body and the `finally` body last. The handlers get nodes
        // of their own, while the statements of the other three parts are added directly.
        case ps::StatementKind::Try: {
            const auto& attempt = *statement.as<ps::Try>();
            push_all(attempt.body);
            push_all(attempt.handlers);
            push_all(attempt.orelse);
            return push_all(attempt.finalbody);
        }
        case ps::StatementKind::Assert: {
            const auto& assertion = *statement.as<ps::Assert>();
            push(assertion.test);
            return push(assertion.msg);
        }
        case ps::StatementKind::Import:
            return push_all(statement.as<ps::Import>()->names);
        case ps::StatementKind::ImportFrom:
            return push_all(statement.as<ps::ImportFrom>()->names);
        case ps::StatementKind::Expr:
            return push(statement.as<ps::ExpressionStatement>()->value);
        // These statements have no child nodes; the names in `global` and `nonlocal` are plain
        // strings in `ast`, not `Name` expressions.
        case ps::StatementKind::Global:
        case ps::StatementKind::Nonlocal:
        case ps::StatementKind::Pass:
        case ps::StatementKind::Break:
        case ps::StatementKind::Continue:
            return;
    }
}

}  // namespace tovra::facts::syntax
