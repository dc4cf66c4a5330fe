#pragma once

#include <string>
#include <string_view>

#include "platform/python_syntax/tokenizer.hpp"

namespace tovra::platform::python_syntax::testing {

// The token stream of a source as one line of text: each token as `kind` or `kind:text` (names,
// numbers, literals and operators show their text), separated by spaces; a lexical error ends the
// line as `error@start:message`.
inline std::string render_tokens(std::string_view source) {
    Tokenizer tokenizer(source);
    std::string out;
    while (true) {
        const Token token = tokenizer.next();
        if (!out.empty()) {
            out += ' ';
        }
        if (token.kind == TokenKind::error) {
            out += "error@" + std::to_string(tokenizer.error().start) + ":" +
                   tokenizer.error().message;
            return out;
        }
        out += token_kind_name(token.kind);
        const bool shows_text =
            token.kind != TokenKind::newline && token.kind != TokenKind::indent &&
            token.kind != TokenKind::dedent && token.kind != TokenKind::end_marker;
        if (shows_text) {
            out += ":" + std::string(token.text(source));
        }
        if (token.kind == TokenKind::end_marker) {
            return out;
        }
    }
}

}  // namespace tovra::platform::python_syntax::testing
