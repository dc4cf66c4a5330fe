#include "platform/python_syntax/detail/byte_classes.hpp"
#include "platform/python_syntax/detail/tokenizer_state.hpp"

#include <string>

namespace tovra::platform::python_syntax::detail {

std::size_t TokenizerState::continuation_length(std::size_t i) {
    const std::size_t line_break = line_break_length(i + 1);
    if (line_break == 0 || at_end(i + 1 + line_break)) {
        fail(i, i + 1 + line_break,
             line_break == 0 && !at_end(i + 1) ? "a line continuation backslash must end its line"
                                               : "the source ends after a line continuation");
        return 0;
    }
    return 1 + line_break;
}

// At the start of a line outside brackets: skips blank and comment-only lines, then measures the
// indentation of the first line with code. True when that produced tokens or an error.
//
// Line continuations may split the indentation over several physical lines. The column of the
// first backslash that is not at column 0 is then the indentation (columns keep counting across
// the lines until one is found), and a line that turns out blank or a comment is skipped whole.
bool TokenizerState::read_line_start() {
    const std::size_t tokens_before = tokens.size();
    while (true) {
        std::size_t line_start = pos;
        std::size_t column = 0;
        std::size_t alt_column = 0;
        std::size_t continued_column = 0;
        std::size_t i = pos;
        while (!at_end(i)) {
            const char c = source[i];
            if (c == ' ') {
                const std::size_t end = space_run_end(source, i);
                column += end - i, alt_column += end - i;
                i = end;
                continue;
            }
            if (c == '\t') {
                column = (column / 8 + 1) * 8, ++alt_column;
            } else if (c == '\f') {
                column = 0, alt_column = 0;
            } else if (c == '\\' && line_break_length(i + 1) > 0) {
                const std::size_t length = continuation_length(i);
                if (length == 0) {
                    return true;
                }
                continued_column = continued_column == 0 ? column : continued_column;
                i += length;
                line_start = i;
                continue;
            } else {
                break;
            }
            ++i;
        }
        pos = i;
        if (!at_end(i) && source[i] == '#') {
            read_comment();
            if (failed) {
                return true;
            }
        }
        const std::size_t line_break = line_break_length(pos);
        if (line_break > 0) {
            pos += line_break;
            continue;
        }
        at_line_start = false;
        if (at_end(pos)) {
            return false;
        }
        if (continued_column != 0) {
            column = alt_column = continued_column;
        }
        read_indentation(line_start, column, alt_column);
        return tokens.size() > tokens_before || failed;
    }
}

// Compares the indentation of a line with the enclosing blocks: the same level, one level more
// (INDENT) or back to an enclosing level (DEDENTs). Tabs count to the next multiple of 8; the
// same comparison with tabs counted as 1 must agree, or the indentation depends on the tab size.
void TokenizerState::read_indentation(std::size_t line_start, std::size_t column,
                                      std::size_t alt_column) {
    constexpr const char* kTabsAndSpaces = "indentation mixes tabs and spaces inconsistently";
    if (column == indent_columns[indent_depth]) {
        if (alt_column != alt_indent_columns[indent_depth]) {
            fail(line_start, pos, kTabsAndSpaces);
        }
        return;
    }
    if (column > indent_columns[indent_depth]) {
        if (indent_depth == kMaxIndentLevels) {
            fail(line_start, pos,
                 "too many levels of indentation (at most " + std::to_string(kMaxIndentLevels) +
                     ")");
            return;
        }
        if (alt_column <= alt_indent_columns[indent_depth]) {
            fail(line_start, pos, kTabsAndSpaces);
            return;
        }
        ++indent_depth;
        indent_columns[indent_depth] = column;
        alt_indent_columns[indent_depth] = alt_column;
        emit(TokenKind::indent, line_start, pos);
        return;
    }
    std::uint32_t dedents = 0;
    while (indent_depth > 0 && column < indent_columns[indent_depth]) {
        --indent_depth;
        ++dedents;
    }
    if (column != indent_columns[indent_depth]) {
        fail(line_start, pos, "the indentation does not match any enclosing block");
        return;
    }
    if (alt_column != alt_indent_columns[indent_depth]) {
        fail(line_start, pos, kTabsAndSpaces);
        return;
    }
    pending_dedents = dedents - 1;
    emit(TokenKind::dedent, pos, pos);
}

// At the end of the source: an unclosed bracket is an error; otherwise the last logical line
// ends, the open blocks close, and the end marker follows.
void TokenizerState::read_end() {
    if (bracket_depth > 0) {
        const OpenBracket& open = brackets[bracket_depth - 1];
        fail(open.offset, open.offset + 1, std::string("'") + open.open + "' is never closed");
        return;
    }
    if (line_has_tokens) {
        line_has_tokens = false;
        emit(TokenKind::newline, size, size);
        return;
    }
    if (indent_depth > 0) {
        --indent_depth;
        emit(TokenKind::dedent, size, size);
        return;
    }
    finished = true;
    emit(TokenKind::end_marker, size, size);
}

}  // namespace tovra::platform::python_syntax::detail
