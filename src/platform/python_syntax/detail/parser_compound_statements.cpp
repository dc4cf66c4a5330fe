// `if`, `while`, `for`, `with` and `try` statements.
#include "platform/python_syntax/detail/parser_core.hpp"

namespace tovra::platform::python_syntax::detail {

// The caller must have checked the keyword, since advance() takes whatever token is there.
// parse_if() reads its `else` itself, because there it becomes a clause with its own range.
NodeList<Statement> Parser::parse_else_block() {
    advance();  // 'else' or 'finally'
    expect(TokenKind::colon);
    return parse_block();
}

// The `elif` and `else` parts become one flat list of clauses instead of nested If nodes. `if a:
// ... elif b: ... else: ...` gives two clauses, the second without a test.
const Statement* Parser::parse_if() {
    const std::uint32_t begin = start();
    advance();
    auto* statement = make<If>({});
    statement->test = parse_named_expression();
    expect(TokenKind::colon);
    statement->body = parse_block();
    ListBuilder<IfClause> clauses(*this);
    while (at(TokenKind::kw_elif) || at(TokenKind::kw_else)) {
        const std::uint32_t clause_begin = start();
        auto* clause = arena_.make<IfClause>();
        if (advance().kind == TokenKind::kw_elif) {
            clause->test = parse_named_expression();
        }
        expect(TokenKind::colon);
        clause->body = parse_block();
        clause->range = since(clause_begin);
        clauses.push(clause);
        // A clause without a test is the `else`, which must come last: an `elif` after it is left
        // for the caller to meet as an unexpected token.
        if (clause->test == nullptr || failed_) {
            break;
        }
    }
    statement->clauses = clauses.finish();
    statement->range = since(begin);
    return statement;
}

const Statement* Parser::parse_while() {
    const std::uint32_t begin = start();
    advance();
    auto* statement = make<While>({});
    statement->test = parse_named_expression();
    expect(TokenKind::colon);
    statement->body = parse_block();
    if (at(TokenKind::kw_else)) {
        statement->orelse = parse_else_block();
    }
    statement->range = since(begin);
    return statement;
}

// The cursor is already at `for`, so `begin` comes from the caller and lets the range start at an
// earlier token.
const Statement* Parser::parse_for(std::uint32_t begin, bool is_async) {
    advance();  // 'for'
    auto* statement = make<For>({});
    statement->is_async = is_async;
    // A target list, not a full expression: `x in xs` would otherwise be read as one comparison,
    // leaving no `in` to expect.
    statement->target = parse_target_list();
    set_store(statement->target);
    expect(TokenKind::kw_in);
    statement->iter = parse_star_expressions(VersionedSyntax::starred_for_iterable);
    expect(TokenKind::colon);
    statement->body = parse_block();
    if (at(TokenKind::kw_else)) {
        statement->orelse = parse_else_block();
    }
    statement->range = since(begin);
    return statement;
}

// ---- with --------------------------------------------------------------------------------------

const Statement* Parser::parse_with(std::uint32_t begin, bool is_async) {
    advance();  // 'with'
    auto* statement = make<With>({});
    statement->is_async = is_async;
    // `with (a as b, c):` lists its items in parentheses; `with (a, b) as c:` and `with (a):` are
    // ordinary expressions. Try the first reading and fall back to the second.
    if (at(TokenKind::left_paren)) {
        // Taken before the parenthesis is consumed, so that restore() can bring the cursor back to
        // it and drop the error of the first reading.
        const Checkpoint point = checkpoint();
        statement->items = parse_parenthesized_with_items();
        if (failed_) {
            restore(point);
            statement->items = {};
        } else {
            require_for_parenthesized_with(tokens_[point.pos].start, statement->items);
        }
    }
    // A successful first reading holds at least one item, so an empty list means there was no
    // parenthesis or that reading was given up.
    if (statement->items.empty()) {
        ListBuilder<WithItem> items(*this);
        do {
            items.push(parse_with_item());
        } while (accept(TokenKind::comma));
        statement->items = items.finish();
    }
    expect(TokenKind::colon);
    statement->body = parse_block();
    statement->range = since(begin);
    return statement;
}

// Reads `(item, item, ...)` and leaves the cursor on the colon for parse_with(). It fails on
// anything that does not fit, which is how the caller learns to try the other reading.
NodeList<WithItem> Parser::parse_parenthesized_with_items() {
    advance();  // '('
    ListBuilder<WithItem> items(*this);
    do {
        // Allows a comma after the last item, as in `(a, b,)`, but not an empty pair of
        // parentheses.
        if (!items.empty() && at(TokenKind::right_paren)) {
            break;
        }
        items.push(parse_with_item());
        if (!at(TokenKind::comma) && !at(TokenKind::right_paren)) {
            fail_here();
        }
    } while (accept(TokenKind::comma) && !failed_);
    expect(TokenKind::right_paren);
    // This look at the next token separates the two readings. In `with (a, b) as c:` the items
    // parse well up to the parenthesis, and only the `as` after it shows that they were a tuple.
    if (!at(TokenKind::colon)) {
        fail_here();
    }
    return items.finish();
}

const WithItem* Parser::parse_with_item() {
    auto* item = arena_.make<WithItem>();
    item->context_expr = parse_expression();
    if (accept(TokenKind::kw_as)) {
        // A single target, because a comma after it starts the next item: `with a as b, c:` has
        // two items.
        item->optional_vars = parse_single_target();
        set_store(item->optional_vars);
    }
    return item;
}

// ---- try ---------------------------------------------------------------------------------------

const Statement* Parser::parse_try() {
    const std::uint32_t begin = start();
    advance();
    expect(TokenKind::colon);
    auto* statement = make<Try>({});
    statement->body = parse_block();
    ListBuilder<ExceptHandler> handlers(*this);
    // Whether a plain `except` has been seen; statement->is_star says the same for `except*`. Both
    // are updated only after the check, so each handler is compared with the ones before it.
    bool plain = false;
    while (at(TokenKind::kw_except)) {
        const std::uint32_t handler_begin = start();
        bool is_star = false;
        const ExceptHandler* handler = parse_except_handler(is_star);
        if ((is_star && plain) || (!is_star && statement->is_star)) {
            // 6 is the length of `except`, so the error marks just the keyword.
            fail({handler_begin, handler_begin + 6},
                 "a 'try' statement cannot mix 'except' and 'except*' clauses");
        }
        plain = plain || !is_star;
        statement->is_star = statement->is_star || is_star;
        handlers.push(handler);
    }
    statement->handlers = handlers.finish();
    // `else` is taken only after a handler. In a `try` followed directly by `else`, the cursor
    // stays there and the missing clause is reported at that token.
    if (!statement->handlers.empty() && at(TokenKind::kw_else)) {
        statement->orelse = parse_else_block();
    }
    if (at(TokenKind::kw_finally)) {
        statement->finalbody = parse_else_block();
    } else if (statement->handlers.empty()) {
        fail_here("a 'try' block needs an 'except' or 'finally' clause");
    }
    statement->range = since(begin);
    return statement;
}

// `is_star` is set for the caller, which checks it against the other handlers. A bare `except:`
// skips the type and the name.
const ExceptHandler* Parser::parse_except_handler(bool& is_star) {
    const std::uint32_t begin = start();
    advance();  // 'except'
    is_star = accept(TokenKind::star);
    if (is_star) {
        require(VersionedSyntax::except_star, {begin, begin + 6});
    }
    auto* handler = arena_.make<ExceptHandler>();
    if (!at(TokenKind::colon)) {
        const std::uint32_t type_begin = start();
        handler->type = parse_expression();
        if (at(TokenKind::comma)) {
            // `except A, B:` (without `as`) catches either.
            require(VersionedSyntax::unparenthesized_except_types, handler->type->range);
            // parse_expression() stops at the comma, so the type read so far becomes the first
            // element of a tuple whose range starts at type_begin. `except A, B as e:` is refused
            // below, while `except (A, B) as e:` never gets here, as its comma is inside the
            // parentheses.
            handler->type = parse_tuple_rest(type_begin, handler->type, &Parser::parse_expression);
            if (at(TokenKind::kw_as)) {
                fail(handler->type->range,
                     "exception types before 'as' need parentheses around them");
            }
        }
        if (accept(TokenKind::kw_as)) {
            // Unlike the target in a `with` item, only a plain name may follow `as` here.
            if (!at(TokenKind::name)) {
                fail_here("expected a name after 'as'");
            } else {
                const Token& name = advance();
                handler->name = identifier(name);
                handler->name_range = {name.start, name.end};
            }
        }
    } else if (is_star) {
        fail_here("'except*' needs an exception type");
    }
    expect(TokenKind::colon);
    handler->body = parse_block();
    handler->range = since(begin);
    return handler;
}

}  // namespace tovra::platform::python_syntax::detail
