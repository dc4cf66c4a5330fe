#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/python_syntax/lexical_error.hpp"
#include "platform/python_syntax/detail/token_buffer.hpp"
#include "platform/python_syntax/token_models.hpp"
#include "platform/python_syntax/tokenizer.hpp"

namespace tovra::platform::python_syntax::detail {

// One f-string or t-string being read.
struct OpenFString {
    std::uint32_t start = 0;       // its prefix
    std::uint32_t body_start = 0;  // just after the opening quote(s)
    char quote = '"';
    bool triple = false;
    bool raw = false;
    bool is_template = false;
    bool has_field = false;
    bool backslash_noted = false;
    bool comment_noted = false;
};

// What the tokenizer is reading: plain code (no entry, or a field's expression), literal text of
// an f-string, the format spec of a field, or the end of a format spec that a line break cut off.
enum class ModeKind : std::uint8_t {
    fstring_text,
    field_expression,
    format_spec,
    spec_closed,
};

struct Mode {
    ModeKind kind = ModeKind::fstring_text;
    std::uint32_t fstring = 0;       // index into `fstrings`
    std::uint32_t field_depth = 0;   // bracket depth just after the field's `{`
    std::uint32_t spec_nesting = 0;  // format specs around the field within its f-string
};

struct OpenBracket {
    char open = '(';
    std::uint32_t offset = 0;
};

// The whole state of one tokenizer; the scanning routines are spread over the files of this
// folder by subject (line structure, plain tokens, f-strings).
struct TokenizerState {
    explicit TokenizerState(std::string_view text, SourcePadding padding = SourcePadding::none);

    Token next();
    TokenBuffer read_all();

    // --- output
    void emit(TokenKind kind, std::size_t start, std::size_t end, TokenFlags flags = 0) {
        tokens.push_back(
            Token{kind, flags, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)});
    }
    Token error_token() const noexcept { return Token{TokenKind::error, 0, error.start, error.end}; }
    void fail(std::size_t start, std::size_t end, std::string message);
    void produce();

    // --- line structure (line_structure.cpp)
    bool read_line_start();
    void read_end();
    void read_indentation(std::size_t line_start, std::size_t column, std::size_t alt_column);
    std::size_t line_break_length(std::size_t i) const noexcept {
        const char c = i < size ? source[i] : '\0';
        if (c != '\n' && c != '\r') {
            return 0;
        }
        return c == '\r' && i + 1 < size && source[i + 1] == '\n' ? 2 : 1;
    }
    // The length of the line continuation (backslash and line break) at `at`; 0 after failing
    // when the backslash does not end its line or nothing follows the line break.
    std::size_t continuation_length(std::size_t at);

    // --- plain code (plain_tokens.cpp)
    void read_code();
    void read_code_run();
    template <SourcePadding padding>
    void read_code_run_in();
    struct ScannedLine {
        std::size_t start = 0;  // where it starts, after the blank and comment lines passed
        std::size_t code = 0;   // where its first token starts
        std::size_t depth = 0;  // its indentation level
        int dedents = -1;       // levels it closes; -1: not a plain line (see scan_next_line)
    };
    ScannedLine scan_next_line(std::size_t line_start);
    void read_comment();
    void read_name();
    void read_number();
    void read_operator();
    // An operator read but not yet written; length 0 when there is nothing to write.
    struct ScannedOperator {
        TokenKind kind = TokenKind::error;
        std::uint32_t length = 0;
    };
    ScannedOperator scan_operator();
    void read_string(std::size_t prefix_start, std::size_t quote_at, bool raw, bool bytes,
                     bool unicode, bool formatted, bool is_template);
    void read_string_body(std::size_t start, std::size_t body_start, char quote, bool triple,
                          bool raw, bool bytes, bool unicode);
    // Whether the bracket at `at` opens (closes) one; false after failing.
    bool open_bracket(char open, std::size_t at) {
        if (bracket_depth == kMaxBracketDepth) {
            fail_bracket_depth(at);
            return false;
        }
        brackets[bracket_depth++] = {open, static_cast<std::uint32_t>(at)};
        return true;
    }
    bool close_bracket(char close, std::size_t at) {
        if (bracket_depth == 0 || brackets[bracket_depth - 1].open != opening_bracket(close)) {
            fail_bracket_mismatch(close, at);
            return false;
        }
        --bracket_depth;
        return true;
    }
    static char opening_bracket(char close) noexcept {
        return close == ')' ? '(' : close == ']' ? '[' : '{';
    }
    void fail_bracket_depth(std::size_t at);
    void fail_bracket_mismatch(char close, std::size_t at);
    std::size_t check_text_byte(std::size_t at, bool bytes);
    void note_backslash_in_field(std::size_t at);

    // --- f-strings and t-strings (fstring_tokens.cpp)
    void open_fstring(std::size_t prefix_start, std::size_t quote_at, char quote, bool triple,
                      bool raw, bool is_template);
    void read_fstring_text();
    void read_format_spec();
    void read_spec_end();
    void open_field(std::size_t at, std::uint32_t spec_nesting);
    void close_field(std::size_t at);
    bool read_text_backslash(const OpenFString& fstring, std::size_t& at, bool& decoded);
    void emit_middle(const OpenFString& fstring, std::size_t start, std::size_t end, bool decoded,
                     bool in_spec);
    void close_fstring(std::size_t at);
    void check_legacy_quotes(const OpenFString& fstring, std::size_t end);
    void note_legacy(LegacyFStringRule rule, std::uint32_t fstring_start, std::size_t offset);
    bool is_closing_quote(const OpenFString& fstring, std::size_t at) const noexcept;
    bool in_field_expression() const noexcept;
    OpenFString* innermost_field_owner() noexcept;

    char at(std::size_t i) const noexcept { return i < size ? source[i] : '\0'; }
    bool at_end(std::size_t i) const noexcept { return i >= size; }

    std::string_view source;
    std::size_t size = 0;
    std::size_t pos = 0;
    SourcePadding padding = SourcePadding::none;

    bool at_line_start = true;
    bool line_has_tokens = false;
    bool finished = false;
    std::uint32_t pending_dedents = 0;
    std::size_t indent_depth = 0;
    std::array<std::size_t, kMaxIndentLevels + 1> indent_columns{};
    std::array<std::size_t, kMaxIndentLevels + 1> alt_indent_columns{};

    std::size_t bracket_depth = 0;
    std::array<OpenBracket, kMaxBracketDepth> brackets{};

    std::vector<Mode> modes;
    std::vector<OpenFString> fstrings;

    // Tokens produced and not yet handed out; `next()` hands them out from `head` on.
    TokenBuffer tokens;
    std::size_t head = 0;

    bool failed = false;
    LexicalError error;
    std::vector<CommentToken> comments;
    std::vector<LegacyFStringBreak> legacy_breaks;
};

}  // namespace tovra::platform::python_syntax::detail
