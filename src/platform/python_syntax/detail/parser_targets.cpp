// Assignment and deletion targets: which expressions may be targets, and their context.
#include "platform/python_syntax/detail/parser_core.hpp"

namespace tovra::platform::python_syntax::detail {

// The targets of a `for` loop or a comprehension clause: operands of `|` or tighter (so the `in`
// that follows is not read as a comparison), optionally starred, separated by commas.
const Expression* Parser::parse_target_list() {
    const std::uint32_t begin = start();
    const Expression* first = at(TokenKind::star) ? parse_starred() : parse_bitwise_or();
    if (!at(TokenKind::comma)) {
        return first;
    }
    ListBuilder<Expression> elements(*this);
    elements.push(first);
    while (accept(TokenKind::comma) && can_start_expression(true)) {
        elements.push(at(TokenKind::star) ? parse_starred() : parse_bitwise_or());
    }
    return finish_tuple(since(begin), elements, false);
}

// The target after `as` in a `with` item.
const Expression* Parser::parse_single_target() {
    return at(TokenKind::star) ? parse_starred() : parse_bitwise_or();
}

// Marks a target and everything it unpacks into as stored, or fails when it cannot be assigned.
// The nodes were made by this parse and are still being built, so they may still change.
bool Parser::set_store(const Expression* target) {
    return set_context(target, ExpressionContext::store);
}

bool Parser::set_delete(const Expression* target) {
    return set_context(target, ExpressionContext::del);
}

bool Parser::set_context(const Expression* target, ExpressionContext context) {
    auto* node = const_cast<Expression*>(target);
    switch (target->kind) {
        case ExpressionKind::Name:
        case ExpressionKind::Attribute:
        case ExpressionKind::Subscript:
            node->context = context;
            return true;
        case ExpressionKind::Starred:
            if (context == ExpressionContext::del) {
                break;
            }
            node->context = context;
            return set_context(target->as<Starred>()->value, context);
        case ExpressionKind::List:
            node->context = context;
            for (const Expression* element : target->as<List>()->elements) {
                if (!set_context(element, context)) {
                    return false;
                }
            }
            return true;
        case ExpressionKind::Tuple:
            node->context = context;
            for (const Expression* element : target->as<Tuple>()->elements) {
                if (!set_context(element, context)) {
                    return false;
                }
            }
            return true;
        default:
            break;
    }
    std::string message =
        context == ExpressionContext::del ? "cannot delete " : "cannot assign to ";
    message += describe(target);
    fail(target->range, std::move(message));
    return false;
}

// How error messages name an expression that cannot be a target.
std::string_view Parser::describe(const Expression* expression) const noexcept {
    switch (expression->kind) {
        case ExpressionKind::BoolOp:
        case ExpressionKind::BinOp:
        case ExpressionKind::UnaryOp:
            return "expression";
        case ExpressionKind::NamedExpr:
            return "named expression";
        case ExpressionKind::Lambda:
            return "lambda";
        case ExpressionKind::IfExp:
            return "conditional expression";
        case ExpressionKind::Dict:
            return "dict literal";
        case ExpressionKind::Set:
            return "set display";
        case ExpressionKind::ListComp:
            return "list comprehension";
        case ExpressionKind::SetComp:
            return "set comprehension";
        case ExpressionKind::DictComp:
            return "dict comprehension";
        case ExpressionKind::GeneratorExp:
            return "generator expression";
        case ExpressionKind::Await:
            return "await expression";
        case ExpressionKind::Yield:
        case ExpressionKind::YieldFrom:
            return "yield expression";
        case ExpressionKind::Compare:
            return "comparison";
        case ExpressionKind::Call:
            return "function call";
        case ExpressionKind::FString:
            return "f-string expression";
        case ExpressionKind::TString:
            return "t-string expression";
        case ExpressionKind::StringLiteral:
        case ExpressionKind::BytesLiteral:
        case ExpressionKind::NumberLiteral:
        case ExpressionKind::EllipsisLiteral:
            return "literal";
        case ExpressionKind::BooleanLiteral:
            return expression->as<BooleanLiteral>()->value ? "True" : "False";
        case ExpressionKind::NoneLiteral:
            return "None";
        case ExpressionKind::Attribute:
            return "attribute";
        case ExpressionKind::Subscript:
            return "subscript";
        case ExpressionKind::Starred:
            return "starred";
        case ExpressionKind::Name:
            return "name";
        case ExpressionKind::List:
            return "list";
        case ExpressionKind::Tuple:
            return "tuple";
        case ExpressionKind::Slice:
            return "slice";
    }
    return "expression";
}

}  // namespace tovra::platform::python_syntax::detail
