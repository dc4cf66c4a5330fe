// The parser's checks of constructs against the target version, for those that need more than a
// glance at one token. Each construct is put on record when the parser recognises it, before it
// reads the construct's inside, so that the earliest error of a source is known however the
// parse ends.
#include "platform/python_syntax/detail/parser_core.hpp"

namespace tovra::platform::python_syntax::detail {

void Parser::require_here(VersionedSyntax syntax) {
    require(syntax, {current().start, current().end});
}

void Parser::require_for_bare_assignment(VersionedSyntax syntax) {
    if (at_bare_assignment()) {
        require_here(syntax);
    }
}

// Before 3.9 a decorator was `name(.name)*`, optionally followed by one argument list, and
// nothing else. Reads ahead from the first token of the decorator to the end of its line; an
// argument list is skipped by counting parentheses (the tokenizer has matched every bracket).
bool Parser::at_dotted_decorator() const noexcept {
    std::size_t i = pos();
    const auto kind_of = [&](std::size_t index) {
        return index <= end_pos_ ? tokens_[index].kind : TokenKind::end_marker;
    };
    if (kind_of(i) != TokenKind::name) {
        return false;
    }
    ++i;
    while (kind_of(i) == TokenKind::dot && kind_of(i + 1) == TokenKind::name) {
        i += 2;
    }
    if (kind_of(i) == TokenKind::left_paren) {
        std::size_t open = 0;
        do {
            const TokenKind kind = kind_of(i);
            if (kind == TokenKind::end_marker || kind == TokenKind::error) {
                return true;  // the parse fails before the end of the decorator anyway
            }
            open += kind == TokenKind::left_paren ? 1 : 0;
            open -= kind == TokenKind::right_paren ? 1 : 0;
            ++i;
        } while (open > 0);
    }
    return kind_of(i) == TokenKind::newline;
}

// `with (a as b, c):` is a list of items in parentheses only when an item has `as`; without one
// the same text reads, in every version, as a parenthesised expression or tuple.
void Parser::require_for_parenthesized_with(std::uint32_t open, NodeList<WithItem> items) {
    for (const WithItem* item : items) {
        if (item->optional_vars != nullptr) {
            require(VersionedSyntax::parenthesized_with_items, {open, open + 1});
            return;
        }
    }
}

}  // namespace tovra::platform::python_syntax::detail
