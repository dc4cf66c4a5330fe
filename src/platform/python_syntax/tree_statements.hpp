#pragma once

#include <cstdint>
#include <span>

#include "platform/python_syntax/tree_base.hpp"
#include "platform/python_syntax/tree_expressions.hpp"
#include "platform/python_syntax/tree_patterns.hpp"

// Statements of the syntax tree. A statement's range runs from its first to its last token (a
// trailing `;`, comment or line break is not included); a compound statement ends with the last
// statement of its last block, and a decorated definition starts at its first `@`.
namespace tovra::platform::python_syntax {

enum class StatementKind : std::uint8_t {
    FunctionDef,
    ClassDef,
    Return,
    Delete,
    TypeAlias,
    Assign,
    AugAssign,
    AnnAssign,
    For,
    While,
    If,
    With,
    Match,
    Raise,
    Try,
    Assert,
    Import,
    ImportFrom,
    Global,
    Nonlocal,
    Expr,
    Pass,
    Break,
    Continue,
};

using Statement = Node<StatementKind>;
template <StatementKind K>
using StatementOf = NodeOf<Statement, K>;

// `@expression` before a definition.
struct Decorator {
    ByteRange range;  // from `@` to the last token of the expression (a closing `)` included)
    const Expression* expression = nullptr;
};

enum class TypeParameterKind : std::uint8_t { TypeVar, TypeVarTuple, ParamSpec };

// One entry of a type parameter list: `T: bound = default`, `*Ts = default`, `**P = default`.
struct TypeParameter {
    TypeParameterKind kind = TypeParameterKind::TypeVar;
    ByteRange range;
    Identifier name;
    const Expression* bound = nullptr;
    const Expression* default_value = nullptr;
};

struct FunctionDef : StatementOf<StatementKind::FunctionDef> {
    bool is_async = false;
    Identifier name;
    ByteRange name_range;
    std::uint32_t keyword_start = 0;  // the `def` keyword, or `async` before it
    NodeList<Decorator> decorators;
    NodeList<TypeParameter> type_params;
    const Parameters* parameters = nullptr;  // never null
    const Expression* returns = nullptr;
    NodeList<Statement> body;
};

struct ClassDef : StatementOf<StatementKind::ClassDef> {
    Identifier name;
    ByteRange name_range;
    std::uint32_t keyword_start = 0;  // the `class` keyword
    NodeList<Decorator> decorators;
    NodeList<TypeParameter> type_params;
    const CallArguments* arguments = nullptr;  // null for a class written without parentheses
    NodeList<Statement> body;
};

struct Return : StatementOf<StatementKind::Return> {
    const Expression* value = nullptr;
};

struct Delete : StatementOf<StatementKind::Delete> {
    NodeList<Expression> targets;
};

// `type Name[params] = value`.
struct TypeAlias : StatementOf<StatementKind::TypeAlias> {
    const Expression* name = nullptr;  // a Name in store context
    NodeList<TypeParameter> type_params;
    const Expression* value = nullptr;
};

struct Assign : StatementOf<StatementKind::Assign> {
    NodeList<Expression> targets;  // `a = b = value` has two
    const Expression* value = nullptr;
};

struct AugAssign : StatementOf<StatementKind::AugAssign> {
    const Expression* target = nullptr;
    BinaryOperator op = BinaryOperator::add;
    const Expression* value = nullptr;
};

struct AnnAssign : StatementOf<StatementKind::AnnAssign> {
    const Expression* target = nullptr;
    const Expression* annotation = nullptr;
    const Expression* value = nullptr;
    bool simple = false;  // the target is a name written without parentheses
};

struct For : StatementOf<StatementKind::For> {
    bool is_async = false;
    const Expression* target = nullptr;
    const Expression* iter = nullptr;
    NodeList<Statement> body;
    NodeList<Statement> orelse;
};

struct While : StatementOf<StatementKind::While> {
    const Expression* test = nullptr;
    NodeList<Statement> body;
    NodeList<Statement> orelse;
};

// An `elif` clause (with a test) or the `else` clause (without) of an `if` statement.
struct IfClause {
    ByteRange range;  // from the keyword to the end of the clause's body
    const Expression* test = nullptr;
    NodeList<Statement> body;
};

// `if` with its `elif` and `else` clauses as one flat list; an `else` is always last.
struct If : StatementOf<StatementKind::If> {
    const Expression* test = nullptr;
    NodeList<Statement> body;
    NodeList<IfClause> clauses;
};

struct WithItem {
    const Expression* context_expr = nullptr;
    const Expression* optional_vars = nullptr;  // the `as` target
};

struct With : StatementOf<StatementKind::With> {
    bool is_async = false;
    NodeList<WithItem> items;
    NodeList<Statement> body;
};

struct MatchCase {
    ByteRange range;  // from `case` to the end of the body
    const Pattern* pattern = nullptr;
    const Expression* guard = nullptr;
    NodeList<Statement> body;
};

struct Match : StatementOf<StatementKind::Match> {
    const Expression* subject = nullptr;
    NodeList<MatchCase> cases;
};

struct Raise : StatementOf<StatementKind::Raise> {
    const Expression* exc = nullptr;
    const Expression* cause = nullptr;
};

// One `except` (or `except*`) clause.
struct ExceptHandler {
    ByteRange range;  // from `except` to the end of the body
    const Expression* type = nullptr;
    Identifier name;  // empty without `as name`
    ByteRange name_range;
    NodeList<Statement> body;
};

struct Try : StatementOf<StatementKind::Try> {
    NodeList<Statement> body;
    NodeList<ExceptHandler> handlers;
    NodeList<Statement> orelse;
    NodeList<Statement> finalbody;
    bool is_star = false;  // the handlers are `except*` clauses
};

struct Assert : StatementOf<StatementKind::Assert> {
    const Expression* test = nullptr;
    const Expression* msg = nullptr;
};

// One imported name: `a.b.c as d` (the dotted name without spaces), or `*`.
struct Alias {
    ByteRange range;
    Identifier name;
    Identifier asname;  // empty without `as`
};

struct Import : StatementOf<StatementKind::Import> {
    NodeList<Alias> names;
};

struct ImportFrom : StatementOf<StatementKind::ImportFrom> {
    Identifier
        module;  // the dotted module name without its leading dots; empty for `from . import`
    std::uint32_t level = 0;  // the number of leading dots
    NodeList<Alias> names;
};

struct Global : StatementOf<StatementKind::Global> {
    std::span<const Identifier> names;
};

struct Nonlocal : StatementOf<StatementKind::Nonlocal> {
    std::span<const Identifier> names;
};

// An expression used as a statement.
struct ExpressionStatement : StatementOf<StatementKind::Expr> {
    const Expression* value = nullptr;
};

struct Pass : StatementOf<StatementKind::Pass> {};
struct Break : StatementOf<StatementKind::Break> {};
struct Continue : StatementOf<StatementKind::Continue> {};

// A whole source file.
struct Module {
    NodeList<Statement> body;
};

}  // namespace tovra::platform::python_syntax
