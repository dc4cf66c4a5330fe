/*
 * Maps nodes of the shape view to the class names of Python's `ast` module, and tells which `for`
 * clauses a node holds and whether an expression is loaded, stored or deleted. `kind_name`
 * switches on the shape kind and, for statements, expressions, patterns and type parameters,
 * passes the parsed node to a helper that switches again on the parser's own kind. The names are
 * views of string literals, so they outlive the tree. Functions taking a `ShapeNode` test its kind
 * before calling an accessor, because the accessors cast without a check.
 */
#include "facts/syntax/nodes.hpp"

namespace tovra::facts::syntax {
namespace {

namespace ps = platform::python_syntax;

// The parser folds some pairs of `ast` classes into one kind with a flag, so the kind alone does
// not settle the name for definitions, `for`, `with` and `try`. The `as` result is dereferenced
// directly because the case label has already fixed the type.
std::string_view statement_name(const ps::Statement& statement) noexcept {
    using Kind = ps::StatementKind;
    switch (statement.kind) {
        case Kind::FunctionDef:
            return statement.as<ps::FunctionDef>()->is_async ? "AsyncFunctionDef" : "FunctionDef";
        case Kind::ClassDef:
            return "ClassDef";
        case Kind::Return:
            return "Return";
        case Kind::Delete:
            return "Delete";
        case Kind::TypeAlias:
            return "TypeAlias";
        case Kind::Assign:
            return "Assign";
        case Kind::AugAssign:
            return "AugAssign";
        case Kind::AnnAssign:
            return "AnnAssign";
        case Kind::For:
            return statement.as<ps::For>()->is_async ? "AsyncFor" : "For";
        case Kind::While:
            return "While";
        case Kind::If:
            return "If";
        case Kind::With:
            return statement.as<ps::With>()->is_async ? "AsyncWith" : "With";
        case Kind::Match:
            return "Match";
        case Kind::Raise:
            return "Raise";
        case Kind::Try:
            // `try` with `except*` handlers is a class of its own in `ast`, told apart here by the
            // flag.
            return statement.as<ps::Try>()->is_star ? "TryStar" : "Try";
        case Kind::Assert:
            return "Assert";
        case Kind::Import:
            return "Import";
        case Kind::ImportFrom:
            return "ImportFrom";
        case Kind::Global:
            return "Global";
        case Kind::Nonlocal:
            return "Nonlocal";
        case Kind::Expr:
            return "Expr";
        case Kind::Pass:
            return "Pass";
        case Kind::Break:
            return "Break";
        case Kind::Continue:
            return "Continue";
    }
    // Reached when the kind matches no case; `stmt` is the base class of statements in `ast`. With
    // no `default` label, a compiler that warns about unhandled enumerators can point out a kind
    // added later.
    return "stmt";
}

std::string_view expression_name(const ps::Expression& expression) noexcept {
    using Kind = ps::ExpressionKind;
    switch (expression.kind) {
        case Kind::BoolOp:
            return "BoolOp";
        case Kind::NamedExpr:
            return "NamedExpr";
        case Kind::BinOp:
            return "BinOp";
        case Kind::UnaryOp:
            return "UnaryOp";
        case Kind::Lambda:
            return "Lambda";
        case Kind::IfExp:
            return "IfExp";
        case Kind::Dict:
            return "Dict";
        case Kind::Set:
            return "Set";
        case Kind::ListComp:
            return "ListComp";
        case Kind::SetComp:
            return "SetComp";
        case Kind::DictComp:
            return "DictComp";
        case Kind::GeneratorExp:
            return "GeneratorExp";
        case Kind::Await:
            return "Await";
        case Kind::Yield:
            return "Yield";
        case Kind::YieldFrom:
            return "YieldFrom";
        case Kind::Compare:
            return "Compare";
        case Kind::Call:
            return "Call";
        // Here the parser's name and Python's differ: `ast` calls an f-string `JoinedStr` and a
        // t-string `TemplateStr`.
        case Kind::FString:
            return "JoinedStr";
        case Kind::TString:
            return "TemplateStr";
        // Python has one `Constant` class for literals, so six parser kinds share a name: `1`,
        // `"a"` and `None` all give `Constant`. A caller that must tell them apart has to look at
        // the expression's kind.
        case Kind::StringLiteral:
        case Kind::BytesLiteral:
        case Kind::NumberLiteral:
        case Kind::BooleanLiteral:
        case Kind::NoneLiteral:
        case Kind::EllipsisLiteral:
            return "Constant";
        case Kind::Attribute:
            return "Attribute";
        case Kind::Subscript:
            return "Subscript";
        case Kind::Starred:
            return "Starred";
        case Kind::Name:
            return "Name";
        case Kind::List:
            return "List";
        case Kind::Tuple:
            return "Tuple";
        case Kind::Slice:
            return "Slice";
    }
    return "expr";
}

std::string_view pattern_name(const ps::Pattern& pattern) noexcept {
    using Kind = ps::PatternKind;
    switch (pattern.kind) {
        case Kind::MatchValue:
            return "MatchValue";
        case Kind::MatchSingleton:
            return "MatchSingleton";
        case Kind::MatchSequence:
            return "MatchSequence";
        case Kind::MatchMapping:
            return "MatchMapping";
        case Kind::MatchClass:
            return "MatchClass";
        case Kind::MatchStar:
            return "MatchStar";
        case Kind::MatchAs:
            return "MatchAs";
        case Kind::MatchOr:
            return "MatchOr";
    }
    return "pattern";
}

std::string_view type_parameter_name(const ps::TypeParameter& parameter) noexcept {
    switch (parameter.kind) {
        case ps::TypeParameterKind::TypeVar:
            return "TypeVar";
        case ps::TypeParameterKind::TypeVarTuple:
            return "TypeVarTuple";
        case ps::TypeParameterKind::ParamSpec:
            return "ParamSpec";
    }
    return "type_param";
}

}  // namespace

// Several shape kinds exist only in the view and have no parsed kind to switch on, so their names
// are fixed here. For a statement `async def f(): ...` the path is `statement`, then
// `statement_name`, then the `is_async` flag, giving `AsyncFunctionDef`.
std::string_view kind_name(const ShapeNode& node) noexcept {
    switch (node.kind()) {
        case ShapeKind::module:
            return "Module";
        case ShapeKind::statement:
            return statement_name(node.statement());
        // Python has no `elif` class: it nests the clause as another `If` in the `orelse` of the
        // one before.
        case ShapeKind::elif_clause:
            return "If";
        case ShapeKind::expression:
            return expression_name(node.expression());
        case ShapeKind::generator_argument:
            return "GeneratorExp";
        case ShapeKind::arguments:
        case ShapeKind::empty_arguments:
            return "arguments";
        case ShapeKind::arg:
            return "arg";
        case ShapeKind::keyword:
            return "keyword";
        case ShapeKind::comprehension:
            return "comprehension";
        case ShapeKind::except_handler:
            return "ExceptHandler";
        case ShapeKind::match_case:
            return "match_case";
        case ShapeKind::with_item:
            return "withitem";
        case ShapeKind::alias:
            return "alias";
        case ShapeKind::pattern:
            return pattern_name(node.pattern());
        case ShapeKind::type_parameter:
            return type_parameter_name(node.type_parameter());
        case ShapeKind::formatted_value:
            return "FormattedValue";
        // Literal text inside an f-string is a constant among the values of its `JoinedStr`.
        case ShapeKind::literal_run:
            return "Constant";
        // A format spec can hold replacement fields, as in `f"{x:{width}}"`, so `ast` makes it a
        // `JoinedStr` too.
        case ShapeKind::format_spec:
            return "JoinedStr";
    }
    return "AST";
}

namespace {

// The downcast is unchecked: `Comprehension` must be the type that matches the expression's kind,
// which the switch in `comprehension_clauses` ensures.
template <class Comprehension>
ps::NodeList<ps::Comprehension> clauses_of(const ps::Expression& expression) {
    return static_cast<const Comprehension&>(expression).generators;
}

}  // namespace

ps::NodeList<ps::Comprehension> comprehension_clauses(const ShapeNode& node) {
    // A generator that is a sole call argument has its own shape kind, with the pointer stored as
    // a `GeneratorExp`, so it is read through `generator()` before the expression test below turns
    // other kinds away.
    if (node.kind() == ShapeKind::generator_argument) {
        return node.generator().generators;
    }
    if (node.kind() != ShapeKind::expression) {
        return {};
    }
    const ps::Expression& expression = node.expression();
    switch (expression.kind) {
        case ps::ExpressionKind::ListComp:
            return clauses_of<ps::ListComp>(expression);
        case ps::ExpressionKind::SetComp:
            return clauses_of<ps::SetComp>(expression);
        case ps::ExpressionKind::DictComp:
            return clauses_of<ps::DictComp>(expression);
        case ps::ExpressionKind::GeneratorExp:
            return clauses_of<ps::GeneratorExp>(expression);
        default:
            return {};
    }
}

// `context` is read for the six kinds that carry one in `ast`. For others, such as a call, the
// answer is none rather than `load`, so callers can tell "no context" from "read".
std::optional<ps::ExpressionContext> expression_context(const ps::Expression& expression) noexcept {
    switch (expression.kind) {
        case ps::ExpressionKind::Name:
        case ps::ExpressionKind::Attribute:
        case ps::ExpressionKind::Subscript:
        case ps::ExpressionKind::Starred:
        case ps::ExpressionKind::List:
        case ps::ExpressionKind::Tuple:
            return expression.context;
        default:
            return std::nullopt;
    }
}

// A `generator_argument` node also gives none, which agrees with the answer for an ordinary
// `GeneratorExp`.
std::optional<ps::ExpressionContext> expression_context(const ShapeNode& node) noexcept {
    if (node.kind() != ShapeKind::expression) {
        return std::nullopt;
    }
    return expression_context(node.expression());
}

std::string_view context_name(ps::ExpressionContext context) noexcept {
    switch (context) {
        case ps::ExpressionContext::load:
            return "Load";
        case ps::ExpressionContext::store:
            return "Store";
        case ps::ExpressionContext::del:
            return "Del";
    }
    // A value outside the three enumerators is named as a load.
    return "Load";
}

}  // namespace tovra::facts::syntax
