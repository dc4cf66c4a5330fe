#include "platform/python_syntax/detail/tokenizer_state.hpp"

#include <algorithm>
#include <utility>

namespace tovra::platform::python_syntax::detail {

TokenizerState::TokenizerState(std::string_view text) : source(text), size(text.size()) {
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
    while (queue_size == 0 && !failed) {
        produce();
    }
    if (failed) {
        return Token{TokenKind::error, 0, error.start, error.end};
    }
    const Token token = queue[queue_head];
    // After the end marker the stream stays at its end.
    if (token.kind != TokenKind::end_marker) {
        queue_head = (queue_head + 1) % queue.size();
        --queue_size;
    }
    return token;
}

void TokenizerState::emit(TokenKind kind, std::size_t start, std::size_t end, TokenFlags flags) {
    queue[(queue_head + queue_size) % queue.size()] =
        Token{kind, flags, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)};
    ++queue_size;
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
