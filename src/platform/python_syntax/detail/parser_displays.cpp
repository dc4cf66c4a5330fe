// Bracketed atoms: parenthesised expressions, tuples, lists, sets, dicts and comprehensions.
#include "platform/python_syntax/detail/parser_core.hpp"

namespace tovra::platform::python_syntax::detail {

// `(x)` is `x` itself (its range excludes the parentheses); `()` and `(x,)` are tuples and
// `(x for ...)` is a generator expression, both with the parentheses in their range.
const Expression* Parser::parse_parenthesized() {
    const std::uint32_t begin = start();
    // Handles every form that opens with a round bracket. What follows the first element decides
    // the result: `for` or `async` gives a generator, a comma gives a tuple, and anything else
    // must be the closing bracket.
    advance();  // '('
    ListBuilder<Expression> elements(*this);
    if (accept(TokenKind::right_paren)) {
        return finish_tuple(since(begin), elements, true);
    }
    // A yield takes its whole comma list with it, so `(yield a, b)` is one Yield holding a tuple,
    // not a tuple whose first element is a yield.
    if (at(TokenKind::kw_yield)) {
        const Expression* yield = parse_yield();
        expect(TokenKind::right_paren);
        return yield;
    }
    const Expression* first = parse_star_named_expression();
    if (at(TokenKind::kw_for) || at(TokenKind::kw_async)) {
        return parse_element_comprehension<GeneratorExp>(begin, first, TokenKind::right_paren);
    }
    if (!at(TokenKind::comma)) {
        expect(TokenKind::right_paren);
        // `(*x)` is refused but `(*x,)` is a tuple, so this can be judged once it is known that no
        // comma follows.
        if (first->is<Starred>()) {
            fail(first->range, "a starred expression is not allowed here");
        }
        return first;
    }
    elements.push(first);
    // The comma is consumed before the bracket is tested, which is what permits a trailing comma:
    // `(a,)` reads one element, takes the comma, sees `)` and stops with a one-element tuple.
    while (accept(TokenKind::comma) && !at(TokenKind::right_paren)) {
        elements.push(parse_star_named_expression());
    }
    expect(TokenKind::right_paren);
    return finish_tuple(since(begin), elements, true);
}

const Expression* Parser::parse_list_display() {
    const std::uint32_t begin = start();
    advance();  // '['
    ListBuilder<Expression> elements(*this);
    if (!at(TokenKind::right_bracket)) {
        const Expression* first = parse_star_named_expression();
        if (at(TokenKind::kw_for) || at(TokenKind::kw_async)) {
            return parse_element_comprehension<ListComp>(begin, first, TokenKind::right_bracket);
        }
        elements.push(first);
        while (accept(TokenKind::comma) && !at(TokenKind::right_bracket)) {
            elements.push(parse_star_named_expression());
        }
    }
    expect(TokenKind::right_bracket);
    // Made after the closing bracket is consumed, so that the range takes it in.
    auto* list = make<List>(since(begin));
    list->elements = elements.finish();
    return list;
}

// `{}` and `{k: v}` are dicts, `{x}` a set, and either may be a comprehension.
const Expression* Parser::parse_brace_display() {
    const std::uint32_t begin = start();
    advance();  // '{'
    // Recorded before anything is consumed, because the test looks at the tokens at the cursor. It
    // matters later, if a colon shows that the first element was a dictionary key.
    const bool bare_assignment = at_bare_assignment();
    if (at(TokenKind::right_brace) || at(TokenKind::double_star)) {
        return parse_dict_rest(begin, nullptr);
    }
    require_for_bare_assignment(VersionedSyntax::assignment_in_set);
    const Expression* first = parse_star_named_expression();
    // Until this colon is looked for, the first element may belong to a set or a dict, so it is
    // read in the wider form a set allows and checked afterwards if it proves to be a key.
    if (!accept(TokenKind::colon)) {
        if (at(TokenKind::kw_for) || at(TokenKind::kw_async)) {
            return parse_element_comprehension<SetComp>(begin, first, TokenKind::right_brace);
        }
        return parse_set_rest(begin, first);
    }
    if (first->is<Starred>()) {
        fail(first->range, "cannot use a starred expression in a dictionary key");
    } else if (bare_assignment) {
        fail(first->range, "an assignment expression as a dictionary key needs parentheses");
    }
    const Expression* value = parse_expression();
    if (at(TokenKind::kw_for) || at(TokenKind::kw_async)) {
        // The node starts with an empty range because its end is known only after the closing
        // brace.
        auto* comprehension = make<DictComp>({});
        comprehension->key = first;
        comprehension->value = value;
        comprehension->generators = parse_comprehension_clauses();
        expect(TokenKind::right_brace);
        comprehension->range = since(begin);
        return comprehension;
    }
    auto* item = arena_.make<DictItem>();
    item->key = first;
    item->value = value;
    return parse_dict_rest(begin, item);
}

const Expression* Parser::parse_dict_rest(std::uint32_t begin, const DictItem* first) {
    // `first` is the item the caller has already read, or null when the cursor is still at the
    // first item or at `}`. `more` says whether another item may follow: after `a: 1` it is true
    // only if a comma was taken, so `{a: 1 b: 2}` leaves the loop and meets `b` where `}` is
    // expected.
    ListBuilder<DictItem> items(*this);
    bool more = true;
    if (first != nullptr) {
        items.push(first);
        more = accept(TokenKind::comma);
    }
    while (more && !at(TokenKind::right_brace)) {
        auto* item = arena_.make<DictItem>();
        if (accept(TokenKind::double_star)) {
            // An unpacked item has a value and no key. Its operand stops above comparisons and
            // `or`, so `{**a or b}` ends the item at `or`.
            item->value = parse_bitwise_or();
        } else {
            item->key = parse_expression();
            expect(TokenKind::colon);
            item->value = parse_expression();
        }
        items.push(item);
        more = accept(TokenKind::comma);
    }
    expect(TokenKind::right_brace);
    auto* dict = make<Dict>(since(begin));
    dict->items = items.finish();
    return dict;
}

const Expression* Parser::parse_set_rest(std::uint32_t begin, const Expression* first) {
    ListBuilder<Expression> elements(*this);
    elements.push(first);
    while (accept(TokenKind::comma) && !at(TokenKind::right_brace)) {
        // The first element was checked by parse_brace_display; each later one needs its own
        // check, made before parsing moves the cursor past the `:=`.
        require_for_bare_assignment(VersionedSyntax::assignment_in_set);
        elements.push(parse_star_named_expression());
    }
    expect(TokenKind::right_brace);
    auto* set = make<Set>(since(begin));
    set->elements = elements.finish();
    return set;
}

// `[element for ...]`, `{element for ...}` and `(element for ...)`, up to the closing bracket.
template <class T>
const Expression* Parser::parse_element_comprehension(std::uint32_t begin,
                                                      const Expression* element,
                                                      TokenKind closing) {
    if (element->is<Starred>()) {
        fail(element->range, "the element of a comprehension cannot be unpacked with '*'");
    }
    auto* comprehension = make<T>({});
    comprehension->element = element;
    comprehension->generators = parse_comprehension_clauses();
    expect(closing);
    comprehension->range = since(begin);
    return comprehension;
}

// `for target in iterable if condition ...`, one clause or more.
NodeList<Comprehension> Parser::parse_comprehension_clauses() {
    ListBuilder<Comprehension> clauses(*this);
    // `async` counts only with `for` right behind it. In `[x async y]` no clause is read, and the
    // empty list is reported below.
    while (at(TokenKind::kw_for) || (at(TokenKind::kw_async) && kind_at(1) == TokenKind::kw_for)) {
        auto* clause = arena_.make<Comprehension>();
        clause->is_async = accept(TokenKind::kw_async);
        advance();  // 'for'
        clause->target = parse_target_list();
        // Targets are read as ordinary expressions, then marked as being assigned to.
        set_store(clause->target);
        expect(TokenKind::kw_in);
        // Reads a disjunction and not a full expression, since the latter would take a following
        // `if` as the start of `a if b else c`. In `for x in xs if p if q`, iter is `xs` and the
        // two conditions are `p` and `q`.
        clause->iter = parse_disjunction();
        ListBuilder<Expression> conditions(*this);
        while (accept(TokenKind::kw_if)) {
            conditions.push(parse_disjunction());
        }
        clause->ifs = conditions.finish();
        clauses.push(clause);
    }
    if (clauses.empty()) {
        fail_here();
    }
    return clauses.finish();
}

}  // namespace tovra::platform::python_syntax::detail
