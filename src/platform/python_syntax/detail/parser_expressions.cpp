// Expressions from the comma-separated lists down to the operators; primaries and atoms live in
// parser_primaries.cpp and parser_displays.cpp.
#include "platform/python_syntax/detail/parser_core.hpp"

#include <array>
#include <initializer_list>

namespace tovra::platform::python_syntax::detail {
namespace {

struct BinaryOperation {
    BinaryOperator op;
    int precedence;  // higher binds tighter
};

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

// Whether `kind` ends an operand: no operator, trailer or keyword of an expression starts with it,
// so a name or number before it is a whole disjunction. A table, as it is asked about most
// operands.
constexpr std::array<bool, static_cast<std::size_t>(TokenKind::error) + 1> operand_ends() {
    std::array<bool, static_cast<std::size_t>(TokenKind::error) + 1> ends{};
    for (const TokenKind kind :
         {TokenKind::end_marker, TokenKind::newline, TokenKind::comma, TokenKind::colon,
          TokenKind::semicolon, TokenKind::equal, TokenKind::right_paren, TokenKind::right_bracket,
          TokenKind::right_brace, TokenKind::exclamation, TokenKind::kw_if, TokenKind::kw_else,
          TokenKind::kw_for, TokenKind::kw_as, TokenKind::kw_from}) {
        ends[static_cast<std::size_t>(kind)] = true;
    }
    return ends;
}

constexpr auto kOperandEnds = operand_ends();

bool ends_operand(TokenKind kind) noexcept {
    return kOperandEnds[static_cast<std::size_t>(kind)];
}

// Whether `kind` ends a whole expression after a name or number: it ends the operand and does not
// make it the body of a conditional expression.
constexpr auto expression_ends() {
    auto ends = kOperandEnds;
    ends[static_cast<std::size_t>(TokenKind::kw_if)] = false;
    return ends;
}

constexpr auto kExpressionEnds = expression_ends();

using KindSet = std::array<bool, static_cast<std::size_t>(TokenKind::error) + 1>;

constexpr KindSet kind_set(std::initializer_list<TokenKind> kinds) {
    KindSet set{};
    for (const TokenKind kind : kinds) {
        set[static_cast<std::size_t>(kind)] = true;
    }
    return set;
}

// The tokens an atom starts with, and those that are a whole atom alone.
constexpr KindSet kAtomStarts = kind_set(
    {TokenKind::name, TokenKind::number, TokenKind::string, TokenKind::fstring_start,
     TokenKind::tstring_start, TokenKind::kw_none, TokenKind::kw_true, TokenKind::kw_false,
     TokenKind::ellipsis, TokenKind::left_paren, TokenKind::left_bracket, TokenKind::left_brace});
constexpr KindSet kOneTokenAtoms =
    kind_set({TokenKind::name, TokenKind::number, TokenKind::string, TokenKind::kw_none,
              TokenKind::kw_true, TokenKind::kw_false, TokenKind::ellipsis});

bool starts_atom(TokenKind kind) noexcept {
    return kAtomStarts[static_cast<std::size_t>(kind)];
}

}  // namespace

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
    const auto outer = std::exchange(bare_starred_, bare_starred);
    const std::uint32_t begin = start();
    const Expression* result = parse_star_expression();
    if (at(TokenKind::comma)) {
        result = parse_tuple_rest(begin, result, &Parser::parse_star_expression);
    }
    bare_starred_ = outer;
    return result;
}

const Expression* Parser::parse_star_expressions_or_yield() {
    return at(TokenKind::kw_yield) ? parse_yield() : parse_star_expressions();
}

// A tuple without parentheses whose first element is parsed: `first, item, item,`.
const Expression* Parser::parse_tuple_rest(std::uint32_t begin, const Expression* first,
                                           const Expression* (Parser::*item)()) {
    ListBuilder<Expression> elements(*this);
    elements.push(first);
    while (accept(TokenKind::comma)) {
        if (!can_start_expression(true)) {
            break;
        }
        elements.push((this->*item)());
    }
    return finish_tuple(since(begin), elements, false);
}

const Expression* Parser::finish_tuple(ByteRange range, ListBuilder<Expression>& elements,
                                       bool parenthesized) {
    auto* tuple = make<Tuple>(range);
    tuple->elements = elements.finish();
    tuple->parenthesized = parenthesized;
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

const Expression* Parser::parse_star_named_expression() {
    return at(TokenKind::star) ? parse_starred() : parse_named_expression();
}

// `*value`, the value being an operand of `|` or tighter.
const Expression* Parser::parse_starred() {
    const std::uint32_t begin = start();
    advance();
    auto* starred = make<Starred>({});
    starred->value = parse_bitwise_or();
    starred->range = since(begin);
    return starred;
}

// ---- single expressions -----------------------------------------------------------------------

const Expression* Parser::parse_named_expression() {
    if (at_bare_assignment()) {
        return parse_bare_named_expression();
    }
    const Expression* expression = parse_expression();
    if (at(TokenKind::colon_equal)) {
        fail_named_target(expression);
    }
    return expression;
}

// `name := value`.
const Expression* Parser::parse_bare_named_expression() {
    const std::uint32_t begin = start();
    require_here(VersionedSyntax::assignment_expression);
    const Expression* target = parse_name();
    set_store(target);
    advance();  // ':='
    auto* named = make<NamedExpr>({});
    named->target = target;
    named->value = parse_expression();
    named->range = since(begin);
    return named;
}

void Parser::fail_named_target(const Expression* target) {
    std::string message = "cannot assign to ";
    message += describe(target);
    message += " with ':='";
    fail(target->range, std::move(message));
}

// The `else` part of a conditional expression and the body of a lambda are expressions again:
// `a if b else c if d else e` and `lambda: lambda: x` are read in a loop, their nodes held open
// until the last expression of the chain closes them.
const Expression* Parser::parse_expression() {
    // An atom of one token that is the whole expression (a name, a number, a string, `None`...),
    // the most common of all, read without the bookkeeping of the chains below (within the
    // nesting limit, which counts it as a level).
    if (const TokenKind first = kind(); nesting_ < kMaxParserNesting &&
                                        kOneTokenAtoms[static_cast<std::size_t>(first)] &&
                                        kExpressionEnds[static_cast<std::size_t>(kind_at(1))]) {
        return first == TokenKind::name     ? parse_name()
               : first == TokenKind::number ? parse_number()
                                            : parse_atom();
    }
    return parse_expression_chain();
}

const Expression* Parser::parse_expression_chain() {
    NestingGuard guard(*this);
    if (guard.exceeded()) {
        return error_expression();
    }
    const std::size_t outer = open_nodes_.size();
    for (;;) {
        const std::uint32_t begin = start();
        if (at(TokenKind::kw_lambda)) {
            open_nodes_.push_back(parse_lambda_head());
            continue;
        }
        const Expression* body = parse_disjunction();
        if (!accept(TokenKind::kw_if)) {
            return close_open_nodes(outer, body);
        }
        auto* conditional = make<IfExp>({begin, begin});
        conditional->body = body;
        conditional->test = parse_disjunction();
        if (!accept(TokenKind::kw_else)) {
            fail_here("a conditional expression needs an 'else' part");
            return close_open_nodes(outer, error_expression());
        }
        open_nodes_.push_back(conditional);
    }
}

// `lambda parameters:`, the body still to come.
Expression* Parser::parse_lambda_head() {
    auto* lambda = make<Lambda>({start(), start()});
    advance();
    if (!at(TokenKind::colon)) {
        lambda->parameters = parse_parameters(TokenKind::colon, false);
    }
    expect(TokenKind::colon);
    return lambda;
}

// Gives each node held open since `outer` (innermost first) its last child, `last` or the node
// closed before it, and makes it end where the last token read ends. Returns the outermost.
const Expression* Parser::close_held_nodes(std::size_t outer, const Expression* last) {
    while (open_nodes_.size() > outer) {
        Expression* node = open_nodes_.back();
        open_nodes_.pop_back();
        switch (node->kind) {
            case ExpressionKind::IfExp:
                static_cast<IfExp*>(node)->orelse = last;
                break;
            case ExpressionKind::Lambda:
                static_cast<Lambda*>(node)->body = last;
                break;
            case ExpressionKind::UnaryOp:
                static_cast<UnaryOp*>(node)->operand = last;
                break;
            case ExpressionKind::BinOp:  // `**`, which groups to the right
                static_cast<BinOp*>(node)->right = last;
                break;
            default:
                break;
        }
        node->range.end = last_end_;
        last = node;
    }
    return last;
}

// `a or b or c` is one node with three values.
template <TokenKind keyword, BooleanOperator op, const Expression* (Parser::*operand)()>
const Expression* Parser::parse_bool_operation() {
    const std::uint32_t begin = operand_start();
    const Expression* first = (this->*operand)();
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
    operation->values = values.finish();
    return operation;
}

const Expression* Parser::parse_disjunction() {
    // The most common operand by far, read without descending through every precedence level.
    if ((at(TokenKind::name) || at(TokenKind::number)) && ends_operand(kind_at(1))) {
        return at(TokenKind::name) ? parse_name() : parse_number();
    }
    return starts_atom(kind()) ? parse_seeded_disjunction() : parse_disjunction_chain();
}

// The next most common operand: an atom with or without trailers (`a.b`, `f(x)`, `a[i]`,
// `"text"`, `(a + b)`). Read as a primary first; unless it is the whole operand, the levels below
// take it as their first operand.
const Expression* Parser::parse_seeded_disjunction() {
    const std::uint32_t begin = start();
    const Expression* primary = parse_primary();
    if (ends_operand(kind())) {
        return primary;
    }
    seed_ = primary;
    seed_start_ = begin;
    return parse_disjunction_chain();
}

const Expression* Parser::parse_disjunction_chain() {
    return parse_bool_operation<TokenKind::kw_or, BooleanOperator::logical_or,
                                &Parser::parse_conjunction>();
}

const Expression* Parser::parse_conjunction() {
    return parse_bool_operation<TokenKind::kw_and, BooleanOperator::logical_and,
                                &Parser::parse_inversion>();
}

// `not not x`: the prefixes are held open until the comparison they apply to is read.
const Expression* Parser::parse_inversion() {
    const std::size_t outer = open_nodes_.size();
    while (seed_ == nullptr && at(TokenKind::kw_not)) {
        auto* inversion = make<UnaryOp>({start(), start()});
        inversion->op = UnaryOperator::logical_not;
        advance();
        open_nodes_.push_back(inversion);
    }
    return close_open_nodes(outer, parse_comparison());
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
        case TokenKind::kw_not:
            if (kind_at(1) == TokenKind::kw_in) {
                return std::pair{CompareOperator::not_in, 2};
            }
            return std::nullopt;
        case TokenKind::kw_is:
            if (kind_at(1) == TokenKind::kw_not) {
                return std::pair{CompareOperator::is_not, 2};
            }
            return std::pair{CompareOperator::is, 1};
        default:
            return std::nullopt;
    }
}

const Expression* Parser::parse_comparison() {
    const std::uint32_t begin = operand_start();
    const Expression* left = parse_bitwise_or();
    auto op = comparison_operator();
    if (!op) {
        return left;
    }
    ValueListBuilder<CompareOperator> ops(arena_, operator_scratch_);
    ListBuilder<Expression> comparators(*this);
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
    compare->ops = ops.finish();
    compare->comparators = comparators.finish();
    return compare;
}

const Expression* Parser::parse_bitwise_or() {
    return parse_binary(1);
}

// Binary operators by precedence climbing: operators that bind at least as tightly as
// `min_precedence`, grouped to the left.
const Expression* Parser::parse_binary(int min_precedence) {
    const std::uint32_t begin = operand_start();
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
        binary->right = parse_binary(operation->precedence + 1);
        binary->range = since(begin);
        left = binary;
    }
}

namespace {

std::optional<UnaryOperator> unary_operator(TokenKind kind) noexcept {
    switch (kind) {
        case TokenKind::plus:
            return UnaryOperator::plus;
        case TokenKind::minus:
            return UnaryOperator::minus;
        case TokenKind::tilde:
            return UnaryOperator::invert;
        default:
            return std::nullopt;
    }
}

}  // namespace

// Unary `+`, `-`, `~`, and `**`, which groups to the right and binds tighter on its left:
// `-a ** -b ** c` is `-(a ** (-(b ** c)))`. Prefixes and powers are held open until the last
// operand is read.
const Expression* Parser::parse_factor() {
    const std::size_t outer = open_nodes_.size();
    for (;;) {
        if (seed_ != nullptr) {
            // The first operand, already read: no prefix before it.
            const Expression* base = std::exchange(seed_, nullptr);
            if (!accept(TokenKind::double_star)) {
                return close_open_nodes(outer, base);
            }
            auto* power = make<BinOp>({seed_start_, seed_start_});
            power->left = base;
            power->op = BinaryOperator::power;
            open_nodes_.push_back(power);
            continue;
        }
        while (const auto op = unary_operator(kind())) {
            auto* unary = make<UnaryOp>({start(), start()});
            unary->op = *op;
            advance();
            open_nodes_.push_back(unary);
        }
        const std::uint32_t begin = start();
        const Expression* base = at(TokenKind::kw_await) ? parse_await() : parse_primary();
        if (!accept(TokenKind::double_star)) {
            return close_open_nodes(outer, base);
        }
        auto* power = make<BinOp>({begin, begin});
        power->left = base;
        power->op = BinaryOperator::power;
        open_nodes_.push_back(power);
    }
}

const Expression* Parser::parse_await() {
    const std::uint32_t begin = start();
    advance();
    auto* await = make<Await>({});
    await->value = parse_primary();
    await->range = since(begin);
    return await;
}

const Expression* Parser::parse_yield() {
    const std::uint32_t begin = start();
    advance();
    if (accept(TokenKind::kw_from)) {
        auto* yield = make<YieldFrom>({});
        yield->value = parse_expression();
        yield->range = since(begin);
        return yield;
    }
    auto* yield = make<Yield>({});
    if (can_start_expression(true)) {
        yield->value = parse_star_expressions(VersionedSyntax::starred_return_value);
    }
    yield->range = since(begin);
    return yield;
}

}  // namespace tovra::platform::python_syntax::detail
