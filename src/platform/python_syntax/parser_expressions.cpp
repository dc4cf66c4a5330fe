// Expressions from the comma-separated lists down to the operators; primaries and atoms live in
// parser_primaries.cpp and parser_displays.cpp.
#include "platform/python_syntax/parser_core.hpp"

namespace tovra::platform::python_syntax::detail {
namespace {

struct BinaryOperation {
    BinaryOperator op;
    int precedence;  // higher binds tighter
};

// Power and the unary operators are absent because parse_power and parse_factor handle them. For
// any token not listed, the empty result ends the loop in parse_binary.
std::optional<BinaryOperation> binary_operation(TokenKind kind) noexcept {
    switch (kind) {
        case TokenKind::vertical_bar:
            return BinaryOperation{BinaryOperator::bit_or, 1};
        case TokenKind::circumflex:
            return BinaryOperation{BinaryOperator::bit_xor, 2};
        case TokenKind::ampersand:
            return BinaryOperation{BinaryOperator::bit_and, 3};
        case TokenKind::left_shift:
            return BinaryOperation{BinaryOperator::left_shift, 4};
        case TokenKind::right_shift:
            return BinaryOperation{BinaryOperator::right_shift, 4};
        case TokenKind::plus:
            return BinaryOperation{BinaryOperator::add, 5};
        case TokenKind::minus:
            return BinaryOperation{BinaryOperator::subtract, 5};
        case TokenKind::star:
            return BinaryOperation{BinaryOperator::multiply, 6};
        case TokenKind::slash:
            return BinaryOperation{BinaryOperator::divide, 6};
        case TokenKind::double_slash:
            return BinaryOperation{BinaryOperator::floor_divide, 6};
        case TokenKind::percent:
            return BinaryOperation{BinaryOperator::modulo, 6};
        case TokenKind::at:
            return BinaryOperation{BinaryOperator::matrix_multiply, 6};
        default:
            return std::nullopt;
    }
}

}  // namespace

// Looks at the current token without consuming it. The list code uses the answer to tell a
// trailing comma from another element, and parse_yield uses it to recognise a yield without a
// value. `starred` says whether `*` counts as a start.
bool Parser::can_start_expression(bool starred) const noexcept {
    switch (kind()) {
        case TokenKind::name:
        case TokenKind::number:
        case TokenKind::string:
        case TokenKind::fstring_start:
        case TokenKind::tstring_start:
        case TokenKind::left_paren:
        case TokenKind::left_bracket:
        case TokenKind::left_brace:
        case TokenKind::minus:
        case TokenKind::plus:
        case TokenKind::tilde:
        case TokenKind::kw_not:
        case TokenKind::kw_lambda:
        case TokenKind::kw_await:
        case TokenKind::kw_none:
        case TokenKind::kw_true:
        case TokenKind::kw_false:
        case TokenKind::ellipsis:
            return true;
        case TokenKind::star:
            return starred;
        default:
            return false;
    }
}

// ---- lists ------------------------------------------------------------------------------------

const Expression* Parser::parse_star_expressions(std::optional<VersionedSyntax> bare_starred) {
    // While this list is parsed, bare_starred_ names the syntax to require at its first starred
    // element, or nothing if there is no such requirement. The outer value is put back at the end
    // because lists can nest inside elements.
    const auto outer = std::exchange(bare_starred_, bare_starred);
    const std::uint32_t begin = start();
    const Expression* result = parse_star_expression();
    // The comma makes the tuple: `x` comes back unchanged, while `x,` becomes a tuple of one
    // element.
    if (at(TokenKind::comma)) {
        result = parse_tuple_rest(begin, result, &Parser::parse_star_expression);
    }
    bare_starred_ = outer;
    return result;
}

// Yield is recognised here and not in parse_expression, so a caller that allows a yield has to
// come through this method or check for the keyword itself.
const Expression* Parser::parse_star_expressions_or_yield() {
    return at(TokenKind::kw_yield) ? parse_yield() : parse_star_expressions();
}

// A tuple without parentheses whose first element is parsed: `first, item, item,`.
const Expression* Parser::parse_tuple_rest(std::uint32_t begin, const Expression* first,
                                           const Expression* (Parser::*item)()) {
    ListBuilder<Expression> elements(*this);
    elements.push(first);
    while (accept(TokenKind::comma)) {
        // Nothing that follows can start an element, so the comma was a trailing one: `a, b,`
        // before a newline ends with two elements.
        if (!can_start_expression(true)) {
            break;
        }
        elements.push((this->*item)());
    }
    return finish_tuple(since(begin), elements, false);
}

const Expression* Parser::finish_tuple(SourceRange range, ListBuilder<Expression>& elements,
                                       bool parenthesized) {
    auto* tuple = make<Tuple>(range);
    const std::uint32_t depth = elements.max_depth();
    tuple->elements = elements.finish();
    tuple->parenthesized = parenthesized;
    set_depth(tuple, 1 + depth);
    return tuple;
}

const Expression* Parser::parse_star_expression() {
    if (!at(TokenKind::star)) {
        return parse_expression();
    }
    if (bare_starred_) {
        require_here(*std::exchange(bare_starred_, std::nullopt));  // once per list
    }
    return parse_starred();
}

// Unlike parse_star_expression, this accepts `:=` and leaves bare_starred_ alone, so a starred
// element read here records no version requirement.
const Expression* Parser::parse_star_named_expression() {
    return at(TokenKind::star) ? parse_starred() : parse_named_expression();
}

// `*value`, the value being an operand of `|` or tighter.
const Expression* Parser::parse_starred() {
    const std::uint32_t begin = start();
    advance();
    // Made with an empty range because the end is known only once the value is parsed. The other
    // nodes here that start with an empty range follow the same pattern.
    auto* starred = make<Starred>({});
    starred->value = parse_bitwise_or();
    starred->range = since(begin);
    // A node's depth is one more than that of its deepest child, so children must be complete
    // before it is set.
    set_depth(starred, 1 + starred->value->depth);
    return starred;
}

// ---- single expressions -----------------------------------------------------------------------

const Expression* Parser::parse_named_expression() {
    if (!at_bare_assignment()) {
        const Expression* expression = parse_expression();
        // A bare name before `:=` takes the branch below, so the expression just read is some
        // other form, such as `a.b := 1`. The error covers that target, not the operator.
        if (at(TokenKind::colon_equal)) {
            std::string message = "cannot assign to ";
            message += describe(expression);
            message += " with ':='";
            fail(expression->range, std::move(message));
        }
        return expression;
    }
    const std::uint32_t begin = start();
    // Recorded before the value is parsed, so that the construct is on record even if the value
    // holds a syntax error.
    require_here(VersionedSyntax::assignment_expression);
    const Expression* target = parse_name();
    set_store(target);
    advance();  // ':='
    auto* named = make<NamedExpr>({});
    named->target = target;
    named->value = parse_expression();
    named->range = since(begin);
    set_depth(named, 1 + named->value->depth);
    return named;
}

const Expression* Parser::parse_expression() {
    NestingGuard guard(*this);
    if (guard.exceeded()) {
        // Callers read the depth or range of a result without a null check, so failures return a
        // placeholder expression instead of null.
        return error_expression();
    }
    if (at(TokenKind::kw_lambda)) {
        return parse_lambda();
    }
    const std::uint32_t begin = start();
    const Expression* body = parse_disjunction();
    if (!at(TokenKind::kw_if)) {
        return body;
    }
    advance();
    auto* conditional = make<IfExp>({});
    conditional->body = body;
    // The test is a disjunction, so a conditional or lambda needs parentheses there. The else part
    // below takes a full expression, which groups `a if b else c if d else e` as `a if b else (c
    // if d else e)`.
    conditional->test = parse_disjunction();
    if (!accept(TokenKind::kw_else)) {
        fail_here("a conditional expression needs an 'else' part");
        return error_expression();
    }
    conditional->orelse = parse_expression();
    conditional->range = since(begin);
    set_depth(conditional, 1 + deepest(conditional->test, conditional->body, conditional->orelse));
    return conditional;
}

const Expression* Parser::parse_lambda() {
    const std::uint32_t begin = start();
    advance();
    auto* lambda = make<Lambda>({});
    std::uint32_t depth = 1;
    if (!at(TokenKind::colon)) {
        lambda->parameters = parse_parameters(TokenKind::colon, false, depth);
    }
    expect(TokenKind::colon);
    // The body is a full expression and takes in a following conditional: `lambda: a if b else c`
    // has the whole conditional as its body.
    lambda->body = parse_expression();
    lambda->range = since(begin);
    set_depth(lambda, 1 + std::max(depth, std::uint32_t{lambda->body->depth}));
    return lambda;
}

// Loosest of the operator levels: each level parses its operands with the next tighter one, from
// `or` through `and` and `not` to comparisons. So `a or b and c` becomes an `or` of `a` and `b and
// c`.
const Expression* Parser::parse_disjunction() {
    return parse_bool_operation(TokenKind::kw_or, BooleanOperator::logical_or,
                                &Parser::parse_conjunction);
}

const Expression* Parser::parse_conjunction() {
    return parse_bool_operation(TokenKind::kw_and, BooleanOperator::logical_and,
                                &Parser::parse_inversion);
}

// `a or b or c` is one node with three values.
const Expression* Parser::parse_bool_operation(TokenKind keyword, BooleanOperator op,
                                               const Expression* (Parser::*operand)()) {
    const std::uint32_t begin = start();
    const Expression* first = (this->*operand)();
    // Without the keyword the operand passes through unwrapped, so a plain name gains no node at
    // this level.
    if (!at(keyword)) {
        return first;
    }
    ListBuilder<Expression> values(*this);
    values.push(first);
    while (accept(keyword)) {
        values.push((this->*operand)());
    }
    auto* operation = make<BoolOp>(since(begin));
    operation->op = op;
    // The values are siblings, so a chain of many operands is only one level deeper than its
    // deepest operand.
    const std::uint32_t depth = values.max_depth();
    operation->values = values.finish();
    set_depth(operation, 1 + depth);
    return operation;
}

const Expression* Parser::parse_inversion() {
    if (!at(TokenKind::kw_not)) {
        return parse_comparison();
    }
    // Taken only after a `not` is seen, so other operands use up no nesting level here. It bounds
    // the recursion that `not not a` causes below.
    NestingGuard guard(*this);
    if (guard.exceeded()) {
        return error_expression();
    }
    const std::uint32_t begin = start();
    advance();
    auto* inversion = make<UnaryOp>({});
    inversion->op = UnaryOperator::logical_not;
    // Recursing here instead of into an operand makes `not` looser than comparisons: `not a == b`
    // negates the result of `a == b`.
    inversion->operand = parse_inversion();
    inversion->range = since(begin);
    set_depth(inversion, 1 + inversion->operand->depth);
    return inversion;
}

// The comparison operator at the cursor and how many tokens it takes (`not in`, `is not`).
std::optional<std::pair<CompareOperator, int>> Parser::comparison_operator() const noexcept {
    switch (kind()) {
        case TokenKind::equal_equal:
            return std::pair{CompareOperator::equal, 1};
        case TokenKind::not_equal:
            return std::pair{CompareOperator::not_equal, 1};
        case TokenKind::less:
            return std::pair{CompareOperator::less, 1};
        case TokenKind::less_equal:
            return std::pair{CompareOperator::less_equal, 1};
        case TokenKind::greater:
            return std::pair{CompareOperator::greater, 1};
        case TokenKind::greater_equal:
            return std::pair{CompareOperator::greater_equal, 1};
        case TokenKind::kw_in:
            return std::pair{CompareOperator::in, 1};
        // A `not` without `in` after it is no comparison operator. The empty result ends the chain
        // and leaves the token for the caller.
        case TokenKind::kw_not:
            if (kind_at(1) == TokenKind::kw_in) {
                return std::pair{CompareOperator::not_in, 2};
            }
            return std::nullopt;
        case TokenKind::kw_is:
            // Read greedily: `a is not b` is one `is not` operator, not `is` applied to `not b`.
            if (kind_at(1) == TokenKind::kw_not) {
                return std::pair{CompareOperator::is_not, 2};
            }
            return std::pair{CompareOperator::is, 1};
        default:
            return std::nullopt;
    }
}

const Expression* Parser::parse_comparison() {
    const std::uint32_t begin = start();
    // Operands take in the bitwise operators, so `a | b == c` compares `a | b` with `c`, unlike in
    // C.
    const Expression* left = parse_bitwise_or();
    auto op = comparison_operator();
    if (!op) {
        return left;
    }
    // A comparison nested in an operand, as in `a < (b < c)`, uses the same operator_scratch_
    // while this builder is still open, so a builder may take back only its own entries.
    ValueListBuilder<CompareOperator> ops(arena_, operator_scratch_);
    ListBuilder<Expression> comparators(*this);
    // A chain stays one node: `a < b <= c` keeps `a` as left, the operators less and less_equal,
    // and the comparators `b` and `c`. Each round pushes one of each, so the two lists have equal
    // length.
    while (op) {
        for (int i = 0; i < op->second; ++i) {
            advance();
        }
        ops.push(op->first);
        comparators.push(parse_bitwise_or());
        op = comparison_operator();
    }
    auto* compare = make<Compare>(since(begin));
    compare->left = left;
    const std::uint32_t depth = std::max(comparators.max_depth(), std::uint32_t{left->depth});
    compare->ops = ops.finish();
    compare->comparators = comparators.finish();
    set_depth(compare, 1 + depth);
    return compare;
}

const Expression* Parser::parse_bitwise_or() {
    // 1 is the lowest precedence that binary_operation returns, so this accepts every operator in
    // its table.
    return parse_binary(1);
}

// Binary operators by precedence climbing: operators that bind at least as tightly as
// `min_precedence`, grouped to the left.
const Expression* Parser::parse_binary(int min_precedence) {
    const std::uint32_t begin = start();
    const Expression* left = parse_factor();
    for (;;) {
        const auto operation = binary_operation(kind());
        if (!operation || operation->precedence < min_precedence) {
            return left;
        }
        advance();
        auto* binary = make<BinOp>({});
        binary->left = left;
        binary->op = operation->op;
        // Asking for one level more leaves operators of equal precedence to this loop, which
        // groups them to the left. In `a - b * c - d` the right side is read at level 6 and takes
        // `b * c`, but stops at the second minus (5). The loop then builds `(a - b * c) - d`.
        binary->right = parse_binary(operation->precedence + 1);
        // `begin` stays at the first operand, so in `a - b - c` both nodes start at `a`.
        binary->range = since(begin);
        // The previous result becomes the left child, so depth grows by one with each operator of
        // a chain even though the chain is read in this loop.
        set_depth(binary, 1 + deepest(binary->left, binary->right));
        left = binary;
    }
}

// Unary `+`, `-`, `~`, then `**` (which groups to the right and binds tighter on its left).
const Expression* Parser::parse_factor() {
    // Held while the operand is parsed, so it bounds runs of signs such as `- - -a` as well as
    // chains of `**`, whose right sides come back through here.
    NestingGuard guard(*this);
    if (guard.exceeded()) {
        return error_expression();
    }
    UnaryOperator op;
    switch (kind()) {
        case TokenKind::plus:
            op = UnaryOperator::plus;
            break;
        case TokenKind::minus:
            op = UnaryOperator::minus;
            break;
        case TokenKind::tilde:
            op = UnaryOperator::invert;
            break;
        default:
            return parse_power();
    }
    const std::uint32_t begin = start();
    advance();
    auto* unary = make<UnaryOp>({});
    unary->op = op;
    // The operand may itself be signed or contain a power: `-a ** b` is read as `-(a ** b)`.
    unary->operand = parse_factor();
    unary->range = since(begin);
    set_depth(unary, 1 + unary->operand->depth);
    return unary;
}

const Expression* Parser::parse_power() {
    const std::uint32_t begin = start();
    // Await is taken as part of the base, so `await a ** b` raises the awaited value to `b`.
    const Expression* base = at(TokenKind::kw_await) ? parse_await() : parse_primary();
    if (!accept(TokenKind::double_star)) {
        return base;
    }
    auto* power = make<BinOp>({});
    power->left = base;
    power->op = BinaryOperator::power;
    // Going back to parse_factor allows a signed exponent, as in `a ** -b`, and groups `a ** b **
    // c` as `a ** (b ** c)`.
    power->right = parse_factor();
    power->range = since(begin);
    set_depth(power, 1 + deepest(power->left, power->right));
    return power;
}

const Expression* Parser::parse_await() {
    const std::uint32_t begin = start();
    advance();
    auto* await = make<Await>({});
    // Only a primary is taken, so operators stay outside: `await a + b` adds `b` to the awaited
    // `a`.
    await->value = parse_primary();
    await->range = since(begin);
    set_depth(await, 1 + await->value->depth);
    return await;
}

const Expression* Parser::parse_yield() {
    const std::uint32_t begin = start();
    advance();
    if (accept(TokenKind::kw_from)) {
        auto* yield = make<YieldFrom>({});
        // Takes a single expression, not a list: in `yield from a, b` the comma is left unread.
        yield->value = parse_expression();
        yield->range = since(begin);
        set_depth(yield, 1 + yield->value->depth);
        return yield;
    }
    auto* yield = make<Yield>({});
    if (can_start_expression(true)) {
        // An unparenthesised list is allowed here, and its first starred element, as in `yield *a,
        // b`, is checked against the target version.
        yield->value = parse_star_expressions(VersionedSyntax::starred_return_value);
    }
    yield->range = since(begin);
    // A bare `yield` has no value, so the depth goes through `deepest` instead of being read from
    // the value as above.
    set_depth(yield, 1 + deepest(yield->value));
    return yield;
}

}  // namespace tovra::platform::python_syntax::detail
