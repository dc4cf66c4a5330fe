// `import` and `from ... import` statements.
#include "platform/python_syntax/detail/parser_core.hpp"

namespace tovra::platform::python_syntax::detail {

// `a.b.c` as Python spells the module name: the pieces joined by dots, without the spaces and
// line continuations the source may hold between them.
Identifier Parser::parse_dotted_name() {
    if (!at(TokenKind::name)) {
        fail_here("expected a name");
        return {};
    }
    // From here names and dots alternate, so the names sit at first, first + 2 and so on; the
    // rebuilding loop below relies on that step of two.
    const std::size_t first = pos();
    bool contiguous = true;
    bool plain = !current().has(token_flag::non_ascii);
    advance();
    // A dot is taken only with a name behind it, so in `a.b.` the last dot stays for the caller to
    // meet.
    while (at(TokenKind::dot) && kind_at(1) == TokenKind::name) {
        // Saved before the dot is consumed, because advance() moves last_end_.
        const std::uint32_t previous_end = last_end_;
        const Token& dot = advance();
        const Token& name = advance();
        contiguous = contiguous && dot.start == previous_end && name.start == dot.end;
        plain = plain && !name.has(token_flag::non_ascii);
    }
    // With no gaps and only ASCII names, the source slice already is the spelling wanted. `a . b`
    // or a non-ASCII piece is rebuilt from identifier() instead, giving `a.b`.
    if (contiguous && plain) {
        return source_.substr(tokens_[first].start, last_end_ - tokens_[first].start);
    }
    text_scratch_.clear();
    for (std::size_t i = first; i < pos(); i += 2) {
        if (i != first) {
            text_scratch_ += '.';
        }
        text_scratch_ += identifier(tokens_[i]);
    }
    // The scratch text is cleared by the next name that needs it, so the result must be copied
    // out.
    return arena_.copy_text(text_scratch_);
}

const Statement* Parser::parse_import() {
    const std::uint32_t begin = start();
    advance();
    ListBuilder<Alias> names(*this);
    do {
        const std::uint32_t alias_begin = start();
        auto* alias = arena_.make<Alias>();
        alias->name = parse_dotted_name();
        if (accept(TokenKind::kw_as)) {
            if (!at(TokenKind::name)) {
                fail_here("expected a name after 'as'");
                break;
            }
            alias->asname = identifier(advance());
        }
        alias->range = since(alias_begin);
        names.push(alias);
    } while (accept(TokenKind::comma));
    auto* statement = make<Import>(since(begin));
    statement->names = names.finish();
    return statement;
}

const Statement* Parser::parse_import_from() {
    const std::uint32_t begin = start();
    advance();
    auto* statement = make<ImportFrom>({});
    // The step consumes the dot just counted. An ellipsis token stands for three dots, so an
    // ellipsis followed by a dot gives level 3 + 1 = 4.
    for (;; advance()) {
        if (at(TokenKind::dot)) {
            statement->level += 1;
        } else if (at(TokenKind::ellipsis)) {
            statement->level += 3;
        } else {
            break;
        }
    }
    // The module name may be left out only in a relative import, as in `from . import x`. With
    // level 0, `from import x` goes to parse_dotted_name, which reports the missing name.
    if (statement->level == 0 || !at(TokenKind::kw_import)) {
        statement->module = parse_dotted_name();
    }
    expect(TokenKind::kw_import);
    ListBuilder<Alias> names(*this);
    if (at(TokenKind::star)) {
        const Token& star = advance();
        auto* alias = make<Alias>({star.start, star.end});
        alias->name = text(star);
        names.push(alias);
    } else {
        const bool parenthesized = accept(TokenKind::left_paren);
        do {
            // Reached after a comma with no name behind it. Inside parentheses that is an allowed
            // trailing comma; without them it is an error, placed on the comma itself, which
            // accept() has just moved behind the cursor. A missing first name is left to
            // parse_from_alias to report.
            if (!names.empty() && !at(TokenKind::name)) {
                if (!parenthesized) {
                    const Token& comma = cursor_[-1];
                    fail({comma.start, comma.end},
                         "a trailing comma after imported names needs parentheses around them");
                }
                break;
            }
            names.push(parse_from_alias());
        } while (accept(TokenKind::comma));
        if (parenthesized) {
            expect(TokenKind::right_paren);
        }
    }
    statement->names = names.finish();
    statement->range = since(begin);
    return statement;
}

const Alias* Parser::parse_from_alias() {
    if (!at(TokenKind::name)) {
        fail_here("expected a name to import");
        // The caller pushes the result without testing it, so a failure still yields an alias
        // node.
        return make<Alias>({});
    }
    const Token& name = advance();
    auto* alias = make<Alias>({});
    alias->name = identifier(name);
    if (accept(TokenKind::kw_as)) {
        if (!at(TokenKind::name)) {
            fail_here("expected a name after 'as'");
        } else {
            alias->asname = identifier(advance());
        }
    }
    alias->range = since(name.start);
    return alias;
}

}  // namespace tovra::platform::python_syntax::detail
