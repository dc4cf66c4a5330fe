// `match` statements and the patterns of their `case` clauses.
#include "platform/python_syntax/detail/parser_core.hpp"

namespace tovra::platform::python_syntax::detail {
namespace {

// Tokens after `match` that show it is a name, not the start of a match statement.
bool continues_name(TokenKind kind) noexcept {
    // Settles the plain cases by one token, without a trial parse. Tokens that can also begin a
    // subject, such as `(`, `[`, `-` and `*`, are absent because `match (x):` and `match -1:` need
    // the full test.
    switch (kind) {
        case TokenKind::newline:
        case TokenKind::end_marker:
        case TokenKind::equal:
        case TokenKind::colon:
        case TokenKind::comma:
        case TokenKind::semicolon:
        case TokenKind::dot:
        case TokenKind::right_paren:
        case TokenKind::right_bracket:
        case TokenKind::right_brace:
        case TokenKind::colon_equal:
            return true;
        default:
            return false;
    }
}

}  // namespace

// `match` is a soft keyword: `match = 1` and `match(x)` are ordinary statements. A statement is a
// match statement when `match` is followed by a subject, a colon and the end of the line.
bool Parser::at_match_statement() {
    if (!at_soft_keyword("match") || continues_name(kind_at(1))) {
        return false;
    }
    // Reads the subject on trial and then goes back, whatever the outcome, so the caller starts
    // again at `match`. The answer must be computed before restore(), as it depends on the cursor
    // and on failed_ after the trial.
    const Checkpoint point = checkpoint();
    advance();
    parse_match_subject();
    // The newline after the colon tells a match statement from an annotation: `match[x]: int` gets
    // as far as the colon but has `int` behind it.
    const bool match = !failed_ && at(TokenKind::colon) && kind_at(1) == TokenKind::newline;
    restore(point);
    return match;
}

// Serves both the trial in at_match_statement and the real parse, so the two agree on what a
// subject is. `match a, b:` and `match *a,:` have tuple subjects, while a lone `*a` is an error.
const Expression* Parser::parse_match_subject() {
    const std::uint32_t begin = start();
    const Expression* first = parse_star_named_expression();
    if (at(TokenKind::comma)) {
        return parse_tuple_rest(begin, first, &Parser::parse_star_named_expression);
    }
    if (first->is<Starred>()) {
        fail(first->range, "a starred expression is not allowed here");
    }
    return first;
}

const Statement* Parser::parse_match() {
    const std::uint32_t begin = start();
    require_here(VersionedSyntax::match_statement);
    advance();  // 'match'
    auto* statement = make<Match>({});
    statement->subject = parse_match_subject();
    expect(TokenKind::colon);
    expect(TokenKind::newline);
    expect(TokenKind::indent);
    ListBuilder<MatchCase> cases(*this);
    // The body runs at least once, so an indented block that does not begin with `case` is
    // reported rather than accepted as empty.
    do {
        if (!at_soft_keyword("case")) {
            fail_here("expected 'case'");
            break;
        }
        cases.push(parse_match_case());
    } while (!at(TokenKind::dedent) && !at(TokenKind::end_marker));
    expect(TokenKind::dedent);
    statement->cases = cases.finish();
    // The statement ends with its last case and not with the dedent just consumed. If no case was
    // read, it ends at the last token.
    statement->range = {begin,
                        statement->cases.empty() ? last_end_ : statement->cases.back()->range.end};
    return statement;
}

const MatchCase* Parser::parse_match_case() {
    const std::uint32_t begin = start();
    advance();  // 'case'
    auto* match_case = arena_.make<MatchCase>();
    match_case->pattern = parse_case_patterns();
    if (accept(TokenKind::kw_if)) {
        // A guard may be a bare assignment, as in `case x if y := f(x):`.
        match_case->guard = parse_named_expression();
    }
    expect(TokenKind::colon);
    match_case->body = parse_block();
    match_case->range = since(begin);
    return match_case;
}

// ---- patterns ----------------------------------------------------------------------------------

// The pattern after `case`: one pattern, or several separated by commas (a sequence pattern
// without brackets).
const Pattern* Parser::parse_case_patterns() {
    const std::uint32_t begin = start();
    const Pattern* first = parse_maybe_star_pattern();
    if (!at(TokenKind::comma)) {
        // A star pattern needs a comma to make a sequence: `case *rest,:` is valid, `case *rest:`
        // is not.
        if (first->is<MatchStar>()) {
            fail(first->range, "star pattern outside a sequence pattern");
        }
        return first;
    }
    ListBuilder<Pattern> patterns(*this);
    patterns.push(first);
    while (accept(TokenKind::comma)) {
        // After a trailing comma the next token is the colon or the guard, not a pattern, so `case
        // a,:` is a sequence of one.
        if (at(TokenKind::colon) || at(TokenKind::kw_if)) {
            break;
        }
        patterns.push(parse_maybe_star_pattern());
    }
    return finish_sequence(begin, patterns);
}

const Pattern* Parser::finish_sequence(std::uint32_t begin, ListBuilder<Pattern>& patterns) {
    // The range runs up to the last token read, so callers consume any closing bracket before
    // calling this.
    auto* pattern = make<MatchSequence>(since(begin));
    pattern->patterns = patterns.finish();
    return pattern;
}

// Accepts a star wherever it is called from. Callers that may turn out not to be reading a
// sequence must reject a MatchStar themselves, as parse_case_patterns and
// parse_group_or_sequence_pattern do.
const Pattern* Parser::parse_maybe_star_pattern() {
    if (!at(TokenKind::star)) {
        return parse_pattern();
    }
    const std::uint32_t begin = start();
    advance();
    auto* pattern = make<MatchStar>({});
    pattern->name = parse_capture_name(true);
    pattern->range = since(begin);
    return pattern;
}

// A name that a pattern binds; `_` binds nothing (an empty identifier) where `allow_wildcard`.
Identifier Parser::parse_capture_name(bool allow_wildcard) {
    if (!at(TokenKind::name)) {
        fail_here("expected a name");
        return {};
    }
    if (at_soft_keyword("_")) {
        if (!allow_wildcard) {
            // Reported before the `_` is consumed, so the error falls on it.
            fail_here("'_' is the wildcard and cannot be bound as a name");
        }
        advance();
        return {};
    }
    return identifier(advance());
}

// `or_pattern ['as' NAME]`.
const Pattern* Parser::parse_pattern() {
    // `as` binds loosest: in `1 | 2 as n`, the name n covers the whole alternative pattern.
    const std::uint32_t begin = start();
    const Pattern* pattern = parse_or_pattern();
    if (!accept(TokenKind::kw_as)) {
        return pattern;
    }
    // With a sub-pattern the node stands for `pattern as name`. parse_name_pattern uses the same
    // type without one, for a plain capture or, with an empty name, the wildcard.
    auto* as = make<MatchAs>({});
    as->pattern = pattern;
    as->name = parse_capture_name(false);
    as->range = since(begin);
    return as;
}

const Pattern* Parser::parse_or_pattern() {
    const std::uint32_t begin = start();
    const Pattern* first = parse_closed_pattern();
    if (!at(TokenKind::vertical_bar)) {
        return first;
    }
    // The alternatives stay flat, so `a | b | c` is one node with three patterns. A single pattern
    // is returned as it is.
    ListBuilder<Pattern> alternatives(*this);
    alternatives.push(first);
    while (accept(TokenKind::vertical_bar)) {
        alternatives.push(parse_closed_pattern());
    }
    auto* pattern = make<MatchOr>(since(begin));
    pattern->patterns = alternatives.finish();
    return pattern;
}

const Pattern* Parser::parse_closed_pattern() {
    // Group, sequence, mapping and class patterns all come back through this method for their
    // sub-patterns, so this one guard limits the depth of every kind of nesting. Past the limit an
    // error pattern is returned, which callers can use like any other.
    NestingGuard guard(*this);
    if (guard.exceeded()) {
        return error_pattern();
    }
    const std::uint32_t begin = start();
    switch (kind()) {
        case TokenKind::kw_none:
        case TokenKind::kw_true:
        case TokenKind::kw_false: {
            // The keyword must be consumed before the node is made, or the range would not include
            // it.
            const TokenKind keyword = advance().kind;
            auto* pattern = make<MatchSingleton>(since(begin));
            pattern->value = keyword == TokenKind::kw_none   ? SingletonValue::none
                             : keyword == TokenKind::kw_true ? SingletonValue::true_value
                                                             : SingletonValue::false_value;
            return pattern;
        }
        case TokenKind::number:
        // Minus is the only sign a pattern may start with; `+1` falls to the default case.
        case TokenKind::minus:
        case TokenKind::string:
        case TokenKind::fstring_start:
        case TokenKind::tstring_start:
            // The literal is parsed as an argument, hence before value_pattern works out where the
            // range ends.
            return value_pattern(begin, parse_pattern_literal());
        case TokenKind::name:
            return parse_name_pattern();
        case TokenKind::left_paren:
            return parse_group_or_sequence_pattern();
        case TokenKind::left_bracket: {
            advance();
            ListBuilder<Pattern> patterns(*this);
            // The test at the top admits both `[]` and a trailing comma: after `[a,` it sees `]`
            // and stops with one pattern.
            while (!at(TokenKind::right_bracket)) {
                patterns.push(parse_maybe_star_pattern());
                if (!accept(TokenKind::comma)) {
                    break;
                }
            }
            expect(TokenKind::right_bracket);
            return finish_sequence(begin, patterns);
        }
        case TokenKind::left_brace:
            return parse_mapping_pattern();
        default:
            fail_here("expected a pattern");
            return error_pattern();
    }
}

const Pattern* Parser::value_pattern(std::uint32_t begin, const Expression* value) {
    auto* pattern = make<MatchValue>(since(begin));
    pattern->value = value;
    return pattern;
}

// A capture, the wildcard, a dotted value, or a class pattern.
const Pattern* Parser::parse_name_pattern() {
    const std::uint32_t begin = start();
    // One token of lookahead decides: `x` binds a name, whereas `x.y` and `x(...)` refer to
    // something that exists already. A dotted name may still turn out to be the class of a class
    // pattern, as in `a.B(...)`.
    if (kind_at(1) != TokenKind::dot && kind_at(1) != TokenKind::left_paren) {
        auto* pattern = make<MatchAs>({});
        pattern->name = parse_capture_name(true);
        pattern->range = since(begin);
        return pattern;
    }
    const Expression* name = parse_pattern_value_name();
    if (at(TokenKind::left_paren)) {
        return parse_class_pattern(begin, name);
    }
    return value_pattern(begin, name);
}

// `a.b.c` as nested attributes.
const Expression* Parser::parse_pattern_value_name() {
    const std::uint32_t begin = start();
    const Expression* value = parse_name();
    // Testing failed_ as well ends the loop once an attribute has been reported as wrong.
    while (at(TokenKind::dot) && !failed_) {
        value = parse_attribute(begin, value);
    }
    return value;
}

// A literal of a pattern: a number (with an optional sign, or a complex `1+2j`) or strings.
const Expression* Parser::parse_pattern_literal() {
    // Strings of every kind: that a pattern may not hold an f-string is for the compiler to say.
    if (at(TokenKind::string) || at(TokenKind::fstring_start) || at(TokenKind::tstring_start)) {
        return parse_strings();
    }
    const std::uint32_t begin = start();
    const Expression* real = parse_signed_number();
    if (!at(TokenKind::plus) && !at(TokenKind::minus)) {
        return real;
    }
    // Looks beneath the sign, since `-2j` is a UnaryOp around the number. This way `2j+1j` and
    // `-2j+1j` are both refused, with the error covering the sign too.
    const auto* number = real->is<UnaryOp>() ? real->as<UnaryOp>()->operand : real;
    if (const auto* literal = number->as<NumberLiteral>();
        literal != nullptr && literal->number_kind == NumberLiteralKind::imaginary) {
        fail(real->range, "a complex literal pattern must start with a real number");
    }
    const bool plus = advance().kind == TokenKind::plus;
    // The imaginary flag is read from the token, so `1+2` is refused before its second number
    // becomes a node.
    if (!at(TokenKind::number) || !current().has(token_flag::imaginary)) {
        fail_here("a complex literal pattern must end with an imaginary number");
        return error_expression();
    }
    // Mirrors how the same text reads as an expression: `-1-2j` becomes a subtraction with the
    // negated 1 on the left and 2j on the right.
    auto* sum = make<BinOp>({});
    sum->left = real;
    sum->op = plus ? BinaryOperator::add : BinaryOperator::subtract;
    sum->right = parse_number();
    sum->range = since(begin);
    return sum;
}

const Expression* Parser::parse_signed_number() {
    const std::uint32_t begin = start();
    // At most one sign is taken and a number must come right behind it, so `--1` and `-x` are
    // errors.
    if (!accept(TokenKind::minus)) {
        if (!at(TokenKind::number)) {
            fail_here("expected a number");
            return error_expression();
        }
        return parse_number();
    }
    if (!at(TokenKind::number)) {
        fail_here("expected a number");
        return error_expression();
    }
    auto* negative = make<UnaryOp>({});
    negative->op = UnaryOperator::minus;
    negative->operand = parse_number();
    negative->range = since(begin);
    return negative;
}

// `(pattern)` is the pattern itself; `()` and `(a, b)` are sequence patterns.
const Pattern* Parser::parse_group_or_sequence_pattern() {
    const std::uint32_t begin = start();
    advance();  // '('
    ListBuilder<Pattern> patterns(*this);
    if (accept(TokenKind::right_paren)) {
        return finish_sequence(begin, patterns);
    }
    const Pattern* first = parse_maybe_star_pattern();
    // No comma before the bracket means plain grouping, and the inner pattern is returned with its
    // own range. `(a,)` goes on to the loop below and becomes a sequence of one.
    if (accept(TokenKind::right_paren)) {
        if (first->is<MatchStar>()) {
            fail(first->range, "star pattern outside a sequence pattern");
        }
        return first;
    }
    patterns.push(first);
    while (accept(TokenKind::comma)) {
        if (at(TokenKind::right_paren)) {
            break;
        }
        patterns.push(parse_maybe_star_pattern());
    }
    expect(TokenKind::right_paren);
    return finish_sequence(begin, patterns);
}

const Pattern* Parser::parse_mapping_pattern() {
    const std::uint32_t begin = start();
    advance();  // '{'
    ListBuilder<Expression> keys(*this);
    // Keys and values grow in turn during the same loop, so the values are collected on the side
    // stack, apart from the keys.
    ListBuilder<Pattern> values(*this, ScratchStack::side);
    auto* pattern = make<MatchMapping>({});
    while (!at(TokenKind::right_brace)) {
        if (accept(TokenKind::double_star)) {
            // `**rest` must come last: after it an optional comma is taken and the loop ends, so
            // any further key meets the check for `}`. `**_` is refused, because the name must
            // bind.
            pattern->rest = parse_capture_name(false);
            accept(TokenKind::comma);
            break;
        }
        const Expression* key =
            at(TokenKind::name) ? parse_pattern_value_name() : parse_mapping_key_literal();
        // parse_pattern_value_name returns a bare Name if no dot follows, so `{a: x}` is caught
        // here while `{a.b: x}` passes.
        if (key->is<Name>()) {
            fail(key->range, "a mapping pattern key must be a literal or a dotted name");
        }
        expect(TokenKind::colon);
        const Pattern* value = parse_pattern();
        // Pushed together, once both halves are read, so that keys[i] and patterns[i] belong to
        // the same entry.
        keys.push(key);
        values.push(value);
        if (!accept(TokenKind::comma)) {
            break;
        }
    }
    expect(TokenKind::right_brace);
    pattern->keys = keys.finish();
    pattern->patterns = values.finish();
    pattern->range = since(begin);
    return pattern;
}

const Expression* Parser::parse_mapping_key_literal() {
    switch (kind()) {
        // parse_pattern_literal takes numbers and strings, so these three keywords are sent to
        // parse_atom instead.
        case TokenKind::kw_none:
        case TokenKind::kw_true:
        case TokenKind::kw_false:
            return parse_atom();
        default:
            return parse_pattern_literal();
    }
}

// `Class(p1, p2, name=p3)`.
const Pattern* Parser::parse_class_pattern(std::uint32_t begin, const Expression* cls) {
    advance();  // '('
    auto* pattern = make<MatchClass>({});
    pattern->cls = cls;
    ListBuilder<Pattern> positional(*this);
    // `more` is shared by both loops: it is true while the last sub-pattern was followed by a
    // comma, or none has been read. In `Point(0, y=1)` the first loop takes 0 and its comma, then
    // stops on seeing `y` followed by `=`; the second loop records the attribute y with pattern 1.
    bool more = true;
    while (more && !at(TokenKind::right_paren) &&
           !(at(TokenKind::name) && kind_at(1) == TokenKind::equal)) {
        positional.push(parse_pattern());
        more = accept(TokenKind::comma);
    }
    // The positional list is closed before the keyword builder is opened, so the two are never
    // filled at the same time.
    pattern->patterns = positional.finish();
    ValueListBuilder<Identifier> attributes(arena_, identifier_scratch_);
    ListBuilder<Pattern> keyword_patterns(*this);
    while (more && !at(TokenKind::right_paren)) {
        // Once the keyword part has begun, every sub-pattern needs `name =`, so `C(a=1, b)` fails
        // at `b`.
        if (!at(TokenKind::name) || kind_at(1) != TokenKind::equal) {
            fail_here("positional sub-patterns cannot follow keyword sub-patterns");
            break;
        }
        // Each attribute is pushed along with one pattern, which keeps kwd_attrs and kwd_patterns
        // matched by index.
        attributes.push(identifier(advance()));
        advance();  // '='
        keyword_patterns.push(parse_pattern());
        more = accept(TokenKind::comma);
    }
    expect(TokenKind::right_paren);
    pattern->kwd_attrs = attributes.finish();
    pattern->kwd_patterns = keyword_patterns.finish();
    pattern->range = since(begin);
    return pattern;
}

}  // namespace tovra::platform::python_syntax::detail
