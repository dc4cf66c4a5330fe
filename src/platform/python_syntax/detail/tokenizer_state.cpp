#include "platform/python_syntax/detail/tokenizer_state.hpp"

#include <algorithm>
#include <utility>

#include "platform/interruption/interruption.hpp"

namespace tovra::platform::python_syntax::detail {

TokenizerState::TokenizerState(std::string_view text, SourcePadding padding)
    : source(text), size(text.size()), padding(padding) {
    if (text.size() > kMaxSourceBytes) {
        size = 0;
        fail(0, 0, "the source is 4 GiB or larger");
        return;
    }
    // One byte-order mark at the start is whitespace; positions still count its bytes.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        pos = 3;
    }
    modes.reserve(8);
    fstrings.reserve(4);
}

Token TokenizerState::next() {
    while (head == tokens.size() && !failed) {
        tokens.clear();
        head = 0;
        produce();
    }
    if (failed) {
        return error_token();
    }
    const Token token = tokens[head];
    // After the end marker the stream stays at its end.
    if (token.kind != TokenKind::end_marker) {
        ++head;
    }
    return token;
}

// The tokens `next()` would hand out from here on, to the end marker or the error token, in one
// buffer. A step of the scan that fails gives none of its tokens, as with `next()`.
TokenBuffer TokenizerState::read_all() {
    tokens.drop_front(head);
    head = 0;
    tokens.reserve_more((size - std::min(pos, size)) / 4 + 16);
    // Once finished, the end marker is among the tokens not handed out yet.
    while (!failed && !finished) {
        if (interruption::requested()) {
            // The call that parses is interrupted: what the parse gives is dropped.
            fail(pos, pos, "the parse was interrupted");
            break;
        }
        // Inside a line of plain code, straight from token to token.
        if (modes.empty() && pending_dedents == 0 && !at_line_start) {
            read_code_run();
            continue;
        }
        const std::size_t before = tokens.size();
        produce();
        if (failed) {
            tokens.truncate(before);
        }
    }
    if (failed) {
        tokens.push_back(error_token());
    }
    return std::exchange(tokens, {});
}

void TokenizerState::fail(std::size_t start, std::size_t end, std::string message) {
    if (failed) {
        return;
    }
    failed = true;
    // Inside the source, whatever the scan was looking at.
    end = std::min(std::max(start, end), size);
    error.start = static_cast<std::uint32_t>(std::min(start, end));
    error.end = static_cast<std::uint32_t>(end);
    error.message = std::move(message);
}

void TokenizerState::produce() {
    if (finished) {
        emit(TokenKind::end_marker, size, size);
        return;
    }
    if (!modes.empty()) {
        switch (modes.back().kind) {
            case ModeKind::fstring_text:
                read_fstring_text();
                return;
            case ModeKind::format_spec:
                read_format_spec();
                return;
            case ModeKind::spec_closed:
                read_spec_end();
                return;
            case ModeKind::field_expression:
                break;
        }
    }
    if (pending_dedents > 0) {
        --pending_dedents;
        emit(TokenKind::dedent, pos, pos);
        return;
    }
    if (at_line_start && bracket_depth == 0 && read_line_start()) {
        return;
    }
    read_code();
}

}  // namespace tovra::platform::python_syntax::detail
