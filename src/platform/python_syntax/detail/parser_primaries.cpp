// Atoms and the trailers that follow them: attributes, calls and subscripts.
#include "platform/python_syntax/detail/parser_core.hpp"

#include "platform/python_syntax/literal_values.hpp"

namespace tovra::platform::python_syntax::detail {

// Builds the expression nodes for atoms and for the attribute, call and subscript trailers after
// them. parse_primary reads one atom and then loops on the current token, handing the value so far
// to a trailer method whose node wraps it, so `a.b(c)[d]` becomes a subscript of a call of an
// attribute. Each trailer method expects the cursor on its opening token and consumes it
// unchecked. They all receive the start of the whole primary, so every node's range reaches back
// to the atom, and they set that range last, once their final token is consumed.
const Expression* Parser::parse_primary() {
    const std::uint32_t begin = start();
    // A name, the most common atom, without the dispatch of parse_atom.
    const Expression* value = at(TokenKind::name) ? parse_name() : parse_atom();
    for (;;) {
        switch (kind()) {
            case TokenKind::dot:
                value = parse_attribute(begin, value);
                break;
            case TokenKind::left_paren:
                value = parse_call(begin, value);
                break;
            case TokenKind::left_bracket:
                value = parse_subscript(begin, value);
                break;
            default:
                return value;
        }
    }
}

const Expression* Parser::parse_atom() {
    const std::uint32_t begin = start();
    switch (kind()) {
        case TokenKind::name:
            return parse_name();
        case TokenKind::number:
            return parse_number();
        case TokenKind::string:
        case TokenKind::fstring_start:
        case TokenKind::tstring_start:
            return parse_strings();
        case TokenKind::kw_none:
            advance();
            return make<NoneLiteral>(since(begin));
        case TokenKind::kw_true:
        case TokenKind::kw_false: {
            // The consumed token has to tell True from False, because after advance() the current
            // token is already the one behind the literal.
            const bool value = advance().kind == TokenKind::kw_true;
            auto* literal = make<BooleanLiteral>(since(begin));
            literal->value = value;
            return literal;
        }
        case TokenKind::ellipsis:
            advance();
            return make<EllipsisLiteral>(since(begin));
        case TokenKind::left_paren:
            return parse_parenthesized();
        case TokenKind::left_bracket:
            return parse_list_display();
        case TokenKind::left_brace:
            return parse_brace_display();
        // Nothing is consumed in this branch. The caller gets an error node in place of an atom,
        // not a null pointer.
        default:
            fail_here();
            return error_expression();
    }
}

const Expression* Parser::parse_name() {
    const Token& token = advance();
    auto* name = make<Name>({token.start, token.end});
    name->id = identifier(token);
    return name;
}

const Expression* Parser::parse_number() {
    const Token& token = advance();
    const NumberValue value = number_value(source_, token);
    auto* number = make<NumberLiteral>({token.start, token.end});
    // There is no default case, so a kind added to NumberKind needs its own case here or
    // number_kind keeps its initial value.
    switch (value.kind) {
        case NumberKind::integer:
            number->number_kind = NumberLiteralKind::integer;
            break;
        case NumberKind::floating:
            number->number_kind = NumberLiteralKind::floating;
            break;
        case NumberKind::imaginary:
            number->number_kind = NumberLiteralKind::imaginary;
            break;
    }
    // The decoded fields are copied whatever the kind is, and the spelling from the source is kept
    // beside them.
    number->fits = value.fits;
    number->integer = value.integer;
    number->real = value.real;
    number->text = text(token);
    return number;
}

// `.name` after `value`, the whole starting at `begin`.
const Expression* Parser::parse_attribute(std::uint32_t begin, const Expression* value) {
    advance();  // '.'
    // Hard keywords have token kinds of their own and are refused here, so `x.class` fails, while
    // a soft keyword such as `type` arrives as a name and passes.
    if (!at(TokenKind::name)) {
        fail_here("expected an attribute name after '.'");
        return error_expression();
    }
    // The range stays empty until the attribute name is consumed, since its end is not known
    // before that.
    auto* attribute = make<Attribute>({});
    attribute->value = value;
    attribute->attr = identifier(advance());
    attribute->range = since(begin);
    return attribute;
}

// ---- calls -------------------------------------------------------------------------------------

const Expression* Parser::parse_call(std::uint32_t begin, const Expression* func) {
    // The call and its arguments have different ranges: for `f(x)` at offset 0 the call covers 0
    // to 4, from the callee on, and the arguments cover 1 to 4, from the parenthesis on.
    auto* call = make<Call>({});
    call->func = func;
    call->arguments = parse_call_arguments();
    call->range = since(begin);
    return call;
}

// `(positional, *iterable, name=value, **mapping)`, in Python's order rules. A generator written
// without parentheses of its own may be the only argument.
CallArguments Parser::parse_call_arguments() {
    CallArguments arguments;
    const std::uint32_t begin = start();
    advance();  // '('
    ListBuilder<Expression> positional(*this);
    // Both lists are open at once and grow in turn, as in `f(a, k=1, *b)`, so the keywords are
    // collected on a separate stack from the positional arguments.
    ListBuilder<Keyword> keywords(*this, ScratchStack::side);
    // Two flags are needed because the rules differ: after `k=1` a `*b` may still follow but a
    // plain `b` may not, and after `**m` neither may. Another keyword is accepted after both.
    bool seen_keyword = false;
    bool seen_unpacking = false;
    // Testing for the parenthesis before each argument covers both the empty call `f()` and the
    // trailing comma of `f(a,)`.
    while (!at(TokenKind::right_paren)) {
        const std::uint32_t argument_begin = start();
        if (at(TokenKind::star)) {
            if (seen_unpacking) {
                fail_here("'*' unpacking cannot follow '**' unpacking in a call");
            }
            positional.push(parse_starred_argument());
        } else if (at(TokenKind::double_star) ||
                   (at(TokenKind::name) && kind_at(1) == TokenKind::equal)) {
            // The look at the second token separates `f(a=b)` from `f(a == b)` and `f(a)`, which
            // also begin with a name but are positional.
            auto* keyword = arena_.make<Keyword>();
            if (advance().kind == TokenKind::double_star) {
                seen_unpacking = true;
            } else {
                // The name was consumed by the advance() in the condition, so it is now the token
                // just behind the cursor. For `**mapping` arg is not set, which is what marks an
                // unpacking.
                keyword->arg = identifier(cursor_[-1]);
                advance();  // '='
                seen_keyword = true;
            }
            keyword->value = parse_expression();
            keyword->range = since(argument_begin);
            keywords.push(keyword);
        } else {
            // When both flags are set, as in `f(k=1, **m, x)`, the message about '**' is the one
            // given.
            if (seen_unpacking || seen_keyword) {
                fail_here(seen_unpacking
                              ? "a positional argument cannot follow '**' unpacking"
                              : "a positional argument cannot follow a keyword argument");
            }
            const Expression* argument = parse_named_expression();
            if (at(TokenKind::kw_for) || at(TokenKind::kw_async)) {
                argument = parse_bare_generator(argument_begin, argument);
                // The generator itself is not pushed yet, so empty lists mean that it came first.
                // The test for the closing parenthesis also refuses a trailing comma after it.
                if (!positional.empty() || !keywords.empty() || !at(TokenKind::right_paren)) {
                    fail(argument->range,
                         "a generator expression needs parentheses of its own unless it is the "
                         "only argument");
                }
            } else if (at(TokenKind::equal)) {
                // A plain name before '=' was taken by the keyword branch, so this is reached by
                // forms such as `f(a.b=1)`.
                fail_here(
                    "only a name can stand before '=' in a keyword argument (use '==' to compare)");
            }
            positional.push(argument);
        }
        if (!accept(TokenKind::comma)) {
            break;
        }
    }
    expect(TokenKind::right_paren);
    arguments.range = since(begin);
    arguments.positional = positional.finish();
    arguments.keywords = keywords.finish();
    return arguments;
}

// `*iterable` in a call: any expression may follow the star.
const Expression* Parser::parse_starred_argument() {
    const std::uint32_t begin = start();
    advance();
    auto* starred = make<Starred>({});
    // The operand is a full expression, so `f(*a or b)` unpacks the result of `a or b`.
    starred->value = parse_expression();
    starred->range = since(begin);
    return starred;
}

// The element is already parsed and the cursor stands on `for` or `async`. The parentheses belong
// to the call, so the range leaves them out: in `f(x for x in y)` the generator covers 2 to 14 and
// the call 0 to 15.
const Expression* Parser::parse_bare_generator(std::uint32_t begin, const Expression* element) {
    auto* generator = make<GeneratorExp>({});
    generator->element = element;
    generator->parenthesized = false;
    generator->generators = parse_comprehension_clauses();
    generator->range = since(begin);
    return generator;
}

// ---- subscripts --------------------------------------------------------------------------------

const Expression* Parser::parse_subscript(std::uint32_t begin, const Expression* value) {
    advance();  // '['
    auto* subscript = make<Subscript>({});
    subscript->value = value;
    // Taken after the bracket, so that the range of an implied tuple does not include the
    // brackets.
    const std::uint32_t slice_begin = start();
    const Expression* first = parse_slice();
    // `x[*a]` subscripts with a one-element tuple, as `x[*a,]` does.
    if (at(TokenKind::comma) || first->is<Starred>()) {
        ListBuilder<Expression> elements(*this);
        elements.push(first);
        // A comma right before the bracket ends the list, so `x[a,]` gives a tuple of one element
        // while `x[a]` keeps the plain expression.
        while (accept(TokenKind::comma) && !at(TokenKind::right_bracket)) {
            elements.push(parse_slice());
        }
        first = finish_tuple(since(slice_begin), elements, false);
    }
    expect(TokenKind::right_bracket);
    subscript->slice = first;
    subscript->range = since(begin);
    return subscript;
}

// One entry of a subscript: `lower:upper:step` with each part optional, `*value`, or an
// expression.
const Expression* Parser::parse_slice() {
    if (at(TokenKind::star)) {
        require_here(VersionedSyntax::starred_subscript);
        return parse_starred();
    }
    require_for_bare_assignment(VersionedSyntax::assignment_in_subscript);
    // This must be asked before the expression is read, because afterwards the cursor is past the
    // ':=' and only the following ':' shows that the expression was a bound.
    const bool bare_assignment = at_bare_assignment();
    const std::uint32_t begin = start();
    const Expression* lower = nullptr;
    if (!at(TokenKind::colon)) {
        lower = parse_named_expression();
        if (!at(TokenKind::colon)) {
            return lower;
        }
        // A bound of a slice is a plain expression: `x[y := 1:2]` needs parentheses.
        if (bare_assignment) {
            fail_here("a slice bound needs parentheses around ':='");
        }
    }
    advance();  // ':'
    auto* slice = make<Slice>({});
    slice->lower = lower;
    const auto ends_part = [this] {
        return at(TokenKind::colon) || at(TokenKind::comma) || at(TokenKind::right_bracket);
    };
    if (!ends_part()) {
        slice->upper = parse_expression();
    }
    // The second colon may stand without a step, as in `x[1:2:]`. For `x[::2]` the first colon is
    // consumed above, the second ends the empty upper part and is accepted here, and 2 becomes the
    // step.
    if (accept(TokenKind::colon) && !at(TokenKind::comma) && !at(TokenKind::right_bracket)) {
        slice->step = parse_expression();
    }
    slice->range = since(begin);
    return slice;
}

}  // namespace tovra::platform::python_syntax::detail
