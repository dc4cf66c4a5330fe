// Statement dispatch, blocks, and the simple statements that stand on one logical line.
#include "platform/python_syntax/detail/parser_core.hpp"

namespace tovra::platform::python_syntax::detail {
namespace {

// Turns tokens into statement nodes, choosing compound statements by their first token and leaving
// the rest to the simple statements of one logical line. parse_block calls back into
// parse_statement, so nested code recurses through it under a nesting guard. A statement that
// begins with an expression is read as that expression first, and the token behind it then decides
// between assignment, annotation, augmented assignment and a bare expression. Only after that
// choice are targets checked and marked as stored to. The operator lookup serves as the test as
// well: `+=` gives add, and a token that is no augmented operator gives an empty optional.
std::optional<BinaryOperator> augmented_operator(TokenKind kind) noexcept {
    switch (kind) {
        case TokenKind::plus_equal:
            return BinaryOperator::add;
        case TokenKind::minus_equal:
            return BinaryOperator::subtract;
        case TokenKind::star_equal:
            return BinaryOperator::multiply;
        case TokenKind::at_equal:
            return BinaryOperator::matrix_multiply;
        case TokenKind::slash_equal:
            return BinaryOperator::divide;
        case TokenKind::percent_equal:
            return BinaryOperator::modulo;
        case TokenKind::double_star_equal:
            return BinaryOperator::power;
        case TokenKind::left_shift_equal:
            return BinaryOperator::left_shift;
        case TokenKind::right_shift_equal:
            return BinaryOperator::right_shift;
        case TokenKind::vertical_bar_equal:
            return BinaryOperator::bit_or;
        case TokenKind::circumflex_equal:
            return BinaryOperator::bit_xor;
        case TokenKind::ampersand_equal:
            return BinaryOperator::bit_and;
        case TokenKind::double_slash_equal:
            return BinaryOperator::floor_divide;
        default:
            return std::nullopt;
    }
}

}  // namespace

// Appends to a list instead of returning a node, because one line such as `a; b; c` yields three
// statements while a compound statement yields one.
void Parser::parse_statement(ListBuilder<Statement>& out) {
    switch (kind()) {
        case TokenKind::kw_def:
            out.push(parse_function(start(), {}));
            return;
        case TokenKind::kw_class:
            out.push(parse_class(start(), {}));
            return;
        case TokenKind::at:
            out.push(parse_decorated());
            return;
        case TokenKind::kw_if:
            out.push(parse_if());
            return;
        case TokenKind::kw_while:
            out.push(parse_while());
            return;
        case TokenKind::kw_for:
            out.push(parse_for(start(), false));
            return;
        case TokenKind::kw_with:
            out.push(parse_with(start(), false));
            return;
        case TokenKind::kw_try:
            out.push(parse_try());
            return;
        case TokenKind::kw_async:
            out.push(parse_async());
            return;
        // `match` is an ordinary name to the tokenizer, so a lookahead has to confirm the
        // statement. When it does not, as for `match = 1`, control leaves the switch and the line
        // is read as a simple statement.
        case TokenKind::name:
            // Only a name of five letters can be `match`: no call for the others.
            if (current().end - current().start == 5 && at_match_statement()) {
                out.push(parse_match());
                return;
            }
            break;
        default:
            break;
    }
    parse_simple_statements(out);
}

void Parser::stop_interrupted() {
    // The call that parses is interrupted: what the parse gives is dropped.
    fail_here("the parse was interrupted");
}

const Statement* Parser::parse_async() {
    const std::uint32_t begin = start();
    switch (kind_at(1)) {
        case TokenKind::kw_def:
            // Here `async` is left unconsumed, and no flag is passed, so parse_function meets the
            // keyword itself. The other two forms consume it and pass true instead.
            return parse_function(begin, {});
        case TokenKind::kw_for:
            advance();
            // begin was taken at `async`, so the statement's range includes that keyword.
            return parse_for(begin, true);
        case TokenKind::kw_with:
            advance();
            return parse_with(begin, true);
        default:
            // Stepping over `async` first places the error on the token that should have been
            // 'def', 'for' or 'with'.
            advance();
            fail_here("expected 'def', 'for' or 'with' after 'async'");
            return error_statement();
    }
}

void Parser::parse_simple_statements(ListBuilder<Statement>& out) {
    for (;;) {
        out.push(parse_simple_statement());
        // A semicolon may end the line, so `a;` stops here instead of looking for another
        // statement before the newline.
        if (!accept(TokenKind::semicolon) || at(TokenKind::newline)) {
            break;
        }
    }
    expect(TokenKind::newline);
}

NodeList<Statement> Parser::parse_block() {
    NestingGuard guard(*this);
    ListBuilder<Statement> body(*this);
    // Past the nesting limit the block is given up before any of its tokens are read, which bounds
    // the recursion on deeply nested input.
    if (guard.exceeded()) {
        return {};
    }
    // Without a newline the body stands on the header's own line, as in `if x: a; b`. Only simple
    // statements are allowed there, so parse_statement is not used.
    if (!accept(TokenKind::newline)) {
        parse_simple_statements(body);
        return body.finish();
    }
    if (!expect(TokenKind::indent)) {
        return {};
    }
    // An indented block holds at least one statement, so the end is tested after the first. The
    // end marker is tested too, so that the loop stops when the tokens run out without a dedent.
    do {
        parse_statement(body);
    } while (!at(TokenKind::dedent) && !at(TokenKind::end_marker));
    expect(TokenKind::dedent);
    return body.finish();
}

const Statement* Parser::parse_simple_statement() {
    const std::uint32_t begin = start();
    switch (kind()) {
        case TokenKind::kw_pass:
            advance();
            return make<Pass>(since(begin));
        case TokenKind::kw_break:
            advance();
            return make<Break>(since(begin));
        case TokenKind::kw_continue:
            advance();
            return make<Continue>(since(begin));
        case TokenKind::kw_return:
            return parse_return();
        case TokenKind::kw_raise:
            return parse_raise();
        case TokenKind::kw_del:
            return parse_delete();
        case TokenKind::kw_assert:
            return parse_assert();
        case TokenKind::kw_global:
        case TokenKind::kw_nonlocal:
            return parse_global_or_nonlocal();
        case TokenKind::kw_import:
            return parse_import();
        case TokenKind::kw_from:
            return parse_import_from();
        case TokenKind::name:
            // `type` is a soft keyword: `type X = int` is an alias, but `type = 1` and `type(x)`
            // have no name as the second token and stay expression statements.
            if (at_soft_keyword("type") && kind_at(1) == TokenKind::name) {
                return parse_type_alias();
            }
            break;
        default:
            break;
    }
    return parse_expression_statement();
}

const Statement* Parser::parse_expression_statement() {
    const std::uint32_t begin = start();
    const Expression* first = parse_star_expressions_or_yield();
    if (at(TokenKind::equal)) {
        return parse_assignment(begin, first);
    }
    if (at(TokenKind::colon)) {
        return parse_annotated_assignment(begin, first);
    }
    if (const auto op = augmented_operator(kind())) {
        return parse_augmented_assignment(begin, first, *op);
    }
    auto* statement = make<ExpressionStatement>(since(begin));
    statement->value = first;
    return statement;
}

const Statement* Parser::parse_assignment(std::uint32_t begin, const Expression* first) {
    ListBuilder<Expression> targets(*this);
    const Expression* value = first;
    // Each value turns out to be a target only when another '=' follows it. For `a = b = 1`, `a`
    // is pushed and `b` read, then `b` is pushed and `1` read, which leaves the targets a and b
    // and the value 1.
    while (accept(TokenKind::equal)) {
        set_store(value);
        targets.push(value);
        value = parse_star_expressions_or_yield();
    }
    auto* statement = make<Assign>(since(begin));
    statement->targets = targets.finish();
    statement->value = value;
    return statement;
}

const Statement* Parser::parse_annotated_assignment(std::uint32_t begin, const Expression* target) {
    // An annotation takes a single name, attribute or subscript. Tuples and lists, though valid
    // targets of a plain assignment, get messages of their own.
    switch (target->kind) {
        case ExpressionKind::Name:
        case ExpressionKind::Attribute:
        case ExpressionKind::Subscript:
            set_store(target);
            break;
        case ExpressionKind::Tuple:
            fail(target->range, "a tuple cannot be annotated, only a single target");
            break;
        case ExpressionKind::List:
            fail(target->range, "a list cannot be annotated, only a single target");
            break;
        default:
            fail(target->range, "this expression cannot be annotated");
            break;
    }
    advance();  // ':'
    auto* statement = make<AnnAssign>({});
    statement->target = target;
    // True only for a name that begins the statement. In `(x): int` the statement begins at the
    // parenthesis, one position before the name, so simple is false there.
    statement->simple = target->is<Name>() && target->range.start == begin;
    statement->annotation = parse_expression();
    // The value is optional: `x: int` declares without assigning and leaves it unset.
    if (accept(TokenKind::equal)) {
        statement->value = parse_star_expressions_or_yield();
    }
    statement->range = since(begin);
    return statement;
}

const Statement* Parser::parse_augmented_assignment(std::uint32_t begin, const Expression* target,
                                                    BinaryOperator op) {
    // Narrower than plain assignment, which can unpack: `a, b += 1` is refused because its target
    // is a tuple.
    if (target->is<Name>() || target->is<Attribute>() || target->is<Subscript>()) {
        set_store(target);
    } else {
        std::string message = "cannot assign to ";
        message += describe(target);
        message += " with an augmented assignment";
        fail(target->range, std::move(message));
    }
    advance();  // the operator
    auto* statement = make<AugAssign>({});
    statement->target = target;
    statement->op = op;
    statement->value = parse_star_expressions_or_yield();
    statement->range = since(begin);
    return statement;
}

const Statement* Parser::parse_return() {
    const std::uint32_t begin = start();
    advance();
    auto* statement = make<Return>({});
    // A bare `return` leaves value unset, which keeps it apart from `return None`, where value is
    // a literal node.
    if (can_start_expression(true)) {
        statement->value = parse_star_expressions(VersionedSyntax::starred_return_value);
    }
    statement->range = since(begin);
    return statement;
}

const Statement* Parser::parse_raise() {
    const std::uint32_t begin = start();
    advance();
    auto* statement = make<Raise>({});
    if (can_start_expression(false)) {
        statement->exc = parse_expression();
        // `from` is looked for only after an exception, so a cause never stands without one. A
        // bare `raise` leaves both fields unset.
        if (accept(TokenKind::kw_from)) {
            statement->cause = parse_expression();
        }
    }
    statement->range = since(begin);
    return statement;
}

const Statement* Parser::parse_delete() {
    const std::uint32_t begin = start();
    advance();
    ListBuilder<Expression> targets(*this);
    do {
        // The test is skipped for the first target, so a lone `del` goes on to the expression
        // parser and is not taken for an empty list.
        if (!targets.empty() && !can_start_expression(false)) {
            break;  // a trailing comma
        }
        // This level stops before comparisons, `not`, `and`, `or` and conditionals, none of which
        // can form a target without parentheses.
        const Expression* target = parse_bitwise_or();
        set_delete(target);
        targets.push(target);
    } while (accept(TokenKind::comma));
    // The range is taken after the loop and so includes a trailing comma: `del a,` at offset 0
    // covers 0 to 6.
    auto* statement = make<Delete>(since(begin));
    statement->targets = targets.finish();
    return statement;
}

const Statement* Parser::parse_assert() {
    const std::uint32_t begin = start();
    advance();
    auto* statement = make<Assert>({});
    statement->test = parse_expression();
    // The test ends at the first comma outside brackets, so `assert x, m` has a message, while
    // `assert (x, m)` has a tuple as its test and no message.
    if (accept(TokenKind::comma)) {
        statement->msg = parse_expression();
    }
    statement->range = since(begin);
    return statement;
}

const Statement* Parser::parse_global_or_nonlocal() {
    const std::uint32_t begin = start();
    // The two statements share one grammar, so the keyword is remembered here and picks the node
    // type only after the names are read.
    const bool global = advance().kind == TokenKind::kw_global;
    ValueListBuilder<Identifier> names(arena_, identifier_scratch_);
    do {
        // A name is required after every comma, so unlike `del a,` the form `global a,` is an
        // error. The names read before it are kept.
        if (!at(TokenKind::name)) {
            fail_here("expected a name");
            break;
        }
        names.push(identifier(advance()));
    } while (accept(TokenKind::comma));
    if (global) {
        auto* statement = make<Global>(since(begin));
        statement->names = names.finish();
        return statement;
    }
    auto* statement = make<Nonlocal>(since(begin));
    statement->names = names.finish();
    return statement;
}

// Relies on parse_simple_statement having seen `type` followed by a name, which is why both tokens
// are consumed without a test.
const Statement* Parser::parse_type_alias() {
    const std::uint32_t begin = start();
    // Checked while `type` is still the current token, so the version requirement is tied to the
    // keyword and not to what follows.
    require_here(VersionedSyntax::type_alias_statement);
    advance();  // 'type'
    const Token& name_token = advance();
    auto* name = make<Name>({name_token.start, name_token.end});
    name->id = identifier(name_token);
    // The alias name is bound by the statement, so it is marked as a store directly, without the
    // target check that a parsed expression needs.
    name->context = ExpressionContext::store;
    auto* statement = make<TypeAlias>({});
    // Type parameters are optional: `type X[T] = list[T]` has them, and `type X = int` goes
    // straight to the '='.
    if (at(TokenKind::left_bracket)) {
        statement->type_params = parse_type_parameters();
    }
    expect(TokenKind::equal);
    statement->name = name;
    statement->value = parse_expression();
    statement->range = since(begin);
    return statement;
}

}  // namespace tovra::platform::python_syntax::detail
