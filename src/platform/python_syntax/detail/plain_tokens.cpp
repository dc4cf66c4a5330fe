#include <array>
#include <string>

#include "platform/python_syntax/detail/byte_classes.hpp"
#include "platform/python_syntax/detail/escapes.hpp"
#include "platform/python_syntax/detail/identifiers.hpp"
#include "platform/python_syntax/detail/keywords.hpp"
#include "platform/python_syntax/detail/number_scanner.hpp"
#include "platform/python_syntax/detail/tokenizer_state.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::platform::python_syntax::detail {
namespace {

struct Prefix {
    bool valid = false;
    bool raw = false;
    bool bytes = false;
    bool unicode = false;
    bool formatted = false;
    bool is_template = false;
};

// The string prefixes: r, u, b, f, t and the pairs br, fr, tr in either order, in any case.
Prefix read_prefix(std::string_view text) {
    Prefix prefix;
    if (text.size() > 2) {
        return prefix;
    }
    for (const char c : text) {
        bool* flag = nullptr;
        switch (c | 0x20) {
            case 'r':
                flag = &prefix.raw;
                break;
            case 'u':
                flag = &prefix.unicode;
                break;
            case 'b':
                flag = &prefix.bytes;
                break;
            case 'f':
                flag = &prefix.formatted;
                break;
            case 't':
                flag = &prefix.is_template;
                break;
            default:
                return prefix;
        }
        if (*flag) {
            return prefix;
        }
        *flag = true;
    }
    const int kinds = prefix.unicode + prefix.bytes + prefix.formatted + prefix.is_template;
    prefix.valid = kinds <= 1 && !(prefix.unicode && prefix.raw);
    return prefix;
}

// A well-formed UTF-8 character at a position: its code point and length; length 0 when the
// bytes there are not well formed.
struct DecodedChar {
    char32_t code_point = 0;
    std::size_t length = 0;
};

DecodedChar decode_utf8(std::string_view text, std::size_t at) {
    const text::DecodedCodePoint decoded = text::decode_code_point(text, at);
    if (decoded.value >= text::kUndecodableByte) {
        return {};
    }
    return {decoded.value, decoded.length};
}

// "U+20AC": a code point in at least four hexadecimal digits.
std::string code_point_label(char32_t code_point) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (char32_t rest = code_point; rest != 0 || hex.size() < 4; rest >>= 4) {
        hex.insert(hex.begin(), kDigits[rest & 0xF]);
    }
    return "U+" + hex;
}

std::string unexpected_character_message(std::string_view source, std::size_t at) {
    const auto byte = static_cast<unsigned char>(source[at]);
    if (byte >= 0x21 && byte < 0x7F) {
        return std::string("unexpected character '") + source[at] + "'";
    }
    const DecodedChar decoded = decode_utf8(source, at);
    const char32_t c = decoded.length > 0 ? decoded.code_point : byte;
    if (byte < 0x80 || !is_printable(c)) {
        return "unexpected non-printable character " + code_point_label(c);
    }
    return "unexpected character " + code_point_label(c) + " '" +
           std::string(source.substr(at, decoded.length)) + "'";
}

// The operators read from their first character: `op`, `op=`, and for doubled operators `opop`
// and `opop=`; kNoForm where a form does not exist.
constexpr TokenKind kNoForm = TokenKind::error;

struct OperatorForms {
    TokenKind single = kNoForm;
    TokenKind with_equal = kNoForm;
    TokenKind doubled = kNoForm;
    TokenKind doubled_equal = kNoForm;
};

constexpr std::array<OperatorForms, 256> operator_forms() {
    std::array<OperatorForms, 256> forms{};
    const auto set = [&](char c, OperatorForms of) { forms[static_cast<unsigned char>(c)] = of; };
    using K = TokenKind;
    set(',', {K::comma});
    set(';', {K::semicolon});
    set('~', {K::tilde});
    set('+', {K::plus, K::plus_equal});
    set('-', {K::minus, K::minus_equal});
    set('*', {K::star, K::star_equal, K::double_star, K::double_star_equal});
    set('/', {K::slash, K::slash_equal, K::double_slash, K::double_slash_equal});
    set('%', {K::percent, K::percent_equal});
    set('&', {K::ampersand, K::ampersand_equal});
    set('|', {K::vertical_bar, K::vertical_bar_equal});
    set('^', {K::circumflex, K::circumflex_equal});
    set('@', {K::at, K::at_equal});
    set('<', {K::less, K::less_equal, K::left_shift, K::left_shift_equal});
    set('>', {K::greater, K::greater_equal, K::right_shift, K::right_shift_equal});
    set('=', {K::equal, K::equal_equal});
    set('!', {K::exclamation, K::not_equal});
    return forms;
}

constexpr std::array<OperatorForms, 256> kOperatorForms = operator_forms();

constexpr ByteTable byte_set(std::string_view bytes) {
    ByteTable table{};
    for (const char c : bytes) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}

// The bytes after the digits of a decimal integer that may make it another number or an error:
// letters, digits, the underscore, a point, quotes and every non-ASCII byte.
constexpr ByteTable number_goes_on() {
    ByteTable table =
        byte_set("_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.'\"");
    for (std::size_t c = 0x80; c < table.size(); ++c) {
        table[c] = true;
    }
    return table;
}

constexpr ByteTable kNumberGoesOn = number_goes_on();

// The bytes after the ASCII letters, digits and underscores of a name that may make it the prefix
// of a string or part of a longer name: quotes and every non-ASCII byte.
constexpr ByteTable name_goes_on() {
    ByteTable table = byte_set("'\"");
    for (std::size_t c = 0x80; c < table.size(); ++c) {
        table[c] = true;
    }
    return table;
}

constexpr ByteTable kNameGoesOn = name_goes_on();

}  // namespace

// Plain code: skips whitespace, comments and line continuations, ends logical lines, then reads
// one token.
void TokenizerState::read_code() {
    while (true) {
        if (at_end(pos)) {
            read_end();
            return;
        }
        const char c = source[pos];
        if (c == ' ' || c == '\t' || c == '\f') {
            ++pos;
            continue;
        }
        if (c == '#') {
            read_comment();
            if (failed) {
                return;
            }
            continue;
        }
        if (c == '\\') {
            const std::size_t length = continuation_length(pos);
            if (length == 0) {
                return;
            }
            note_backslash_in_field(pos);
            pos += length;
            continue;
        }
        const std::size_t line_break = line_break_length(pos);
        if (line_break == 0) {
            break;
        }
        const std::size_t start = pos;
        pos += line_break;
        if (bracket_depth == 0) {
            at_line_start = true;
            if (line_has_tokens) {
                line_has_tokens = false;
                emit(TokenKind::newline, start, pos);
            }
            return;
        }
    }
    line_has_tokens = true;
    const auto c = static_cast<unsigned char>(source[pos]);
    if (is_ascii_identifier_char(c) && !(c >= '0' && c <= '9')) {
        read_name();
    } else if (c >= 0x80) {
        read_name();
    } else if ((c >= '0' && c <= '9') || (c == '.' && at(pos + 1) >= '0' && at(pos + 1) <= '9')) {
        read_number();
    } else if (c == '\'' || c == '"') {
        read_string(pos, pos, false, false, false, false, false);
    } else {
        read_operator();
    }
}

// The tokens of plain code from here to where a line ends outside brackets and the next line is
// not one of plain code (see scan_next_line), a string opens an f-string or a field closes, the
// source ends, or a step fails; as in `read_all()`, a step that fails gives none of its tokens.
// Runs only outside f-strings (no mode open), which no token read here changes but through
// `read_code()`: names of ASCII letters, operators other than a dot that starts a number, plain
// decimal integers, string literals without a prefix and line breaks are read straight, everything
// else by `read_code()`.
void TokenizerState::read_code_run() {
    if (padding == SourcePadding::padded) {
        read_code_run_in<SourcePadding::padded>();
    } else {
        read_code_run_in<SourcePadding::none>();
    }
}

// With a padded source, the zero bytes after it end every run of spaces, name and number and
// read as the end: no check of where the source ends.
template <SourcePadding padding_kind>
void TokenizerState::read_code_run_in() {
    constexpr bool padded = padding_kind == SourcePadding::padded;
    // The text and the write position in locals: the compiler need not read them again after each
    // token is written. The position goes back to `tokens` before any call that writes tokens.
    const char* const data = source.data();
    const std::size_t length = size;
    // The last slot of the array, which the room of two always leaves inside it: while the write
    // position is before it, there is room for the most one step writes here, a NEWLINE and an
    // INDENT (one comparison).
    tokens.reserve_more(2);
    Token* out = tokens.write_end();
    Token* last = tokens.limit() - 1;
    // The position too: `pos` is written only before a call that reads it, and read back after.
    std::size_t at = pos;
    while (true) {
        if (out >= last) [[unlikely]] {
            tokens.set_end(out);
            tokens.make_room(2);
            out = tokens.write_end();
            last = tokens.limit() - 1;
        }
        const auto byte_at = [&](std::size_t k) -> unsigned char {
            return padded || k < length ? static_cast<unsigned char>(data[k]) : 0;
        };
        std::size_t i = at;
        while (byte_at(i) == ' ') {
            ++i;
        }
        const auto c = byte_at(i);
        // A token of one byte or two that opens or closes nothing: written, and on to the next.
        const auto put = [&](TokenKind kind, std::size_t token_length) {
            line_has_tokens = true;
            *out++ = Token{kind, 0, static_cast<std::uint32_t>(i),
                           static_cast<std::uint32_t>(i + token_length)};
            at = i + token_length;
        };
        // A bracket that would fail: the error recorded, none of this step's tokens kept.
        const auto stop_at_bracket = [&] {
            tokens.set_end(out);
            pos = i;
        };
        // One jump on the first byte itself chooses the way (the compiler's table of the bytes
        // from the line feed to the tilde): a name, a number, a string, a line break, each bracket,
        // the dot, the colon, the operators of one character alone and those with longer forms.
        // Other bytes go to read_code() (comments, line continuations, tabs, carriage returns,
        // non-ASCII and NUL bytes, and bytes that start no token).
        switch (c) {
            case 'a':
            case 'b':
            case 'c':
            case 'd':
            case 'e':
            case 'f':
            case 'g':
            case 'h':
            case 'i':
            case 'j':
            case 'k':
            case 'l':
            case 'm':
            case 'n':
            case 'o':
            case 'p':
            case 'q':
            case 'r':
            case 's':
            case 't':
            case 'u':
            case 'v':
            case 'w':
            case 'x':
            case 'y':
            case 'z':
            case 'A':
            case 'B':
            case 'C':
            case 'D':
            case 'E':
            case 'F':
            case 'G':
            case 'H':
            case 'I':
            case 'J':
            case 'K':
            case 'L':
            case 'M':
            case 'N':
            case 'O':
            case 'P':
            case 'Q':
            case 'R':
            case 'S':
            case 'T':
            case 'U':
            case 'V':
            case 'W':
            case 'X':
            case 'Y':
            case 'Z':
            case '_': {
                const std::size_t end = padded ? padded_ascii_identifier_end(data, i + 1)
                                               : ascii_identifier_end({data, length}, i + 1);
                // Not a string prefix, and no non-ASCII character further on.
                if (kNameGoesOn[byte_at(end)]) {
                    break;
                }
                put(padded ? padded_keyword_kind(data, i, end)
                           : keyword_kind({data, length}, i, end),
                    end - i);
                continue;
            }
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9': {
                // A decimal integer without underscores and nothing that could continue it; other
                // numbers are left to the full scan.
                std::size_t end = i + 1;
                if (c != '0') {
                    while (byte_at(end) >= '0' && byte_at(end) <= '9') {
                        ++end;
                    }
                }
                if (kNumberGoesOn[byte_at(end)]) {
                    break;
                }
                put(TokenKind::number, end - i);
                continue;
            }
            case '\'':
            case '"': {
                // A plain string literal: no mode opens.
                line_has_tokens = true;
                tokens.set_end(out);
                const std::size_t before = tokens.size();
                pos = i;
                read_string(i, i, false, false, false, false, false);
                if (failed) {
                    tokens.truncate(before);
                    return;
                }
                out = tokens.write_end();
                last = tokens.limit() - 1;
                at = pos;
                continue;
            }
            case '\n': {
                if (bracket_depth > 0) {
                    at = i + 1;  // inside brackets a line break is white space
                    continue;
                }
                if (!line_has_tokens) {
                    break;
                }
                const ScannedLine line = scan_next_line(i + 1);
                *out++ = Token{TokenKind::newline, 0, static_cast<std::uint32_t>(i),
                               static_cast<std::uint32_t>(i + 1)};
                line_has_tokens = false;
                if (line.dedents < 0 || last - out < line.dedents) {
                    // The general reading of a line start goes on from the first line not passed.
                    at_line_start = true;
                    pos = line.start;
                    tokens.set_end(out);
                    return;
                }
                at = line.code;
                if (line.dedents == 0 && indent_depth < line.depth) {
                    indent_depth = line.depth;
                    indent_columns[indent_depth] = line.code - line.start;
                    alt_indent_columns[indent_depth] = line.code - line.start;
                    *out++ = Token{TokenKind::indent, 0, static_cast<std::uint32_t>(line.start),
                                   static_cast<std::uint32_t>(line.code)};
                }
                for (int k = 0; k < line.dedents; ++k) {
                    *out++ = Token{TokenKind::dedent, 0, static_cast<std::uint32_t>(line.code),
                                   static_cast<std::uint32_t>(line.code)};
                }
                indent_depth = line.depth;
                continue;
            }
            // No f-string is open here, so no bracket or colon belongs to a replacement field.
            case '(':
            case '[':
            case '{':
                if (!open_bracket(static_cast<char>(c), i)) {
                    stop_at_bracket();
                    return;
                }
                put(c == '('   ? TokenKind::left_paren
                    : c == '[' ? TokenKind::left_bracket
                               : TokenKind::left_brace,
                    1);
                continue;
            case ')':
            case ']':
            case '}':
                if (!close_bracket(static_cast<char>(c), i)) {
                    stop_at_bracket();
                    return;
                }
                put(c == ')'   ? TokenKind::right_paren
                    : c == ']' ? TokenKind::right_bracket
                               : TokenKind::right_brace,
                    1);
                continue;
            case '.': {
                const auto next = byte_at(i + 1);
                if (next >= '0' && next <= '9') {
                    break;  // a number
                }
                if (next == '.' && byte_at(i + 2) == '.') {
                    put(TokenKind::ellipsis, 3);
                } else {
                    put(TokenKind::dot, 1);
                }
                continue;
            }
            case ':':
                if (byte_at(i + 1) == '=') {
                    put(TokenKind::colon_equal, 2);
                } else {
                    put(TokenKind::colon, 1);
                }
                continue;
            case ',':
            case ';':
            case '~':
                put(kOperatorForms[c].single, 1);
                continue;
            case '+':
            case '-':
            case '*':
            case '/':
            case '%':
            case '&':
            case '|':
            case '^':
            case '@':
            case '<':
            case '>':
            case '=':
            case '!': {
                const OperatorForms& forms = kOperatorForms[c];
                const auto second = byte_at(i + 1);
                if (forms.with_equal != kNoForm && second == '=') {
                    put(forms.with_equal, 2);
                } else if (forms.doubled != kNoForm && second == c) {
                    const bool with_equal = byte_at(i + 2) == '=';
                    put(with_equal ? forms.doubled_equal : forms.doubled, with_equal ? 3 : 2);
                } else if (c == '-' && second == '>') {
                    put(TokenKind::right_arrow, 2);
                } else {
                    put(forms.single, 1);
                }
                continue;
            }
            default:
                break;
        }
        tokens.set_end(out);
        const std::size_t before = tokens.size();
        pos = i;
        read_code();
        if (failed) {
            tokens.truncate(before);
            return;
        }
        if (!modes.empty() || at_line_start || finished) {
            return;
        }
        out = tokens.write_end();
        last = tokens.limit() - 1;
        at = pos;
    }
}

// The next line with code from `line_start` on, after a line break that ends a logical line, when
// the lines before it are blank or hold a comment of ASCII text alone (each after spaces alone and
// ended by a line feed; their comments are recorded) and its indentation is spaces alone: where it
// starts, where the code starts, the indentation level it is at and how many levels it closes (0 at
// the same level or one deeper). dedents is -1 when a line on the way is anything else (other
// comments, tabs, a continuation, a carriage return, the end of the source, an indentation that
// matches no open block): the general reading of a line start takes it then, from `start`.
TokenizerState::ScannedLine TokenizerState::scan_next_line(std::size_t line_start) {
    std::size_t code = space_run_end(source, line_start);
    while (code < size && (source[code] == '\n' || source[code] == '#')) {
        if (source[code] == '#') {
            const std::size_t end = next_comment_stop(source, code + 1);
            if (end >= size || source[end] != '\n') {
                return {line_start};
            }
            comments.push_back({static_cast<std::uint32_t>(code), static_cast<std::uint32_t>(end)});
            code = end;
        }
        line_start = code + 1;
        code = space_run_end(source, line_start);
    }
    if (code >= size) {
        return {line_start};
    }
    switch (source[code]) {
        case '\r':
        case '\t':
        case '\f':
        case '\\':
            return {line_start};
        default:
            break;
    }
    const std::size_t column = code - line_start;
    std::size_t depth = indent_depth;
    if (column > indent_columns[depth]) {
        if (depth == kMaxIndentLevels || column <= alt_indent_columns[depth]) {
            return {line_start};
        }
        return {line_start, code, depth + 1, 0};
    }
    while (depth > 0 && column < indent_columns[depth]) {
        --depth;
    }
    if (column != indent_columns[depth] || column != alt_indent_columns[depth]) {
        return {line_start};
    }
    return {line_start, code, depth, static_cast<int>(indent_depth - depth)};
}

void TokenizerState::read_comment() {
    const std::size_t start = pos;
    std::size_t i = pos + 1;
    while (true) {
        i = next_comment_stop(source, i);
        if (i >= size || source[i] == '\n' || source[i] == '\r') {
            break;
        }
        const std::size_t length = check_text_byte(i, false);
        if (length == 0) {
            return;
        }
        i += length;
    }
    comments.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(i)});
    pos = i;
    if (OpenFString* owner = innermost_field_owner(); owner && !owner->comment_noted) {
        owner->comment_noted = true;
        note_legacy(LegacyFStringRule::comment_in_expression, owner->start, start);
    }
}

// A NUL or non-ASCII byte inside a comment or literal: the length of its well-formed UTF-8
// character, or 0 after failing.
std::size_t TokenizerState::check_text_byte(std::size_t i, bool bytes) {
    if (source[i] == '\0') {
        fail(i, i + 1, "null byte in the source");
        return 0;
    }
    if (bytes) {
        fail(i, i + 1, "bytes literals can hold only ASCII characters");
        return 0;
    }
    const DecodedChar decoded = decode_utf8(source, i);
    if (decoded.length == 0) {
        fail(i, i + 1, "the source is not valid UTF-8");
    }
    return decoded.length;
}

// A name, a keyword, or the prefix of a string literal. Names with non-ASCII characters must be
// identifiers in the Unicode sense; any other non-ASCII character outside literals and comments
// is refused here.
void TokenizerState::read_name() {
    const std::size_t start = pos;
    std::size_t i = ascii_identifier_end(source, pos);
    bool non_ascii = false;
    while (i < size && static_cast<unsigned char>(source[i]) >= 0x80) {
        const DecodedChar decoded = decode_utf8(source, i);
        if (decoded.length == 0) {
            fail(i, i + 1, "the source is not valid UTF-8");
            return;
        }
        non_ascii = true;
        i = ascii_identifier_end(source, i + decoded.length);
    }
    if (!non_ascii) {
        if (i < size && (source[i] == '\'' || source[i] == '"')) {
            if (const Prefix prefix = read_prefix(source.substr(start, i - start)); prefix.valid) {
                read_string(start, i, prefix.raw, prefix.bytes, prefix.unicode, prefix.formatted,
                            prefix.is_template);
                return;
            }
        }
        emit(keyword_kind(source, start, i), start, i);
        pos = i;
        return;
    }
    for (std::size_t j = start; j < i;) {
        const DecodedChar decoded = decode_utf8(source, j);
        const bool valid = j == start ? is_identifier_start(decoded.code_point)
                                      : is_identifier_continue(decoded.code_point);
        if (!valid) {
            fail(j, j + decoded.length, unexpected_character_message(source, j));
            return;
        }
        j += decoded.length;
    }
    emit(TokenKind::name, start, i, token_flag::non_ascii);
    pos = i;
}

void TokenizerState::read_number() {
    const ScannedNumber number = scan_number(source, pos);
    if (!number.error.empty()) {
        fail(number.error_start, number.error_end, std::string(number.error));
        return;
    }
    emit(TokenKind::number, pos, number.end, number.flags);
    pos = number.end;
}

void TokenizerState::read_string(std::size_t prefix_start, std::size_t quote_at, bool raw,
                                 bool bytes, bool unicode, bool formatted, bool is_template) {
    const char quote = source[quote_at];
    const bool triple =
        at(quote_at + 1) == quote && at(quote_at + 2) == quote && !at_end(quote_at + 2);
    if (formatted || is_template) {
        open_fstring(prefix_start, quote_at, quote, triple, raw, is_template);
        return;
    }
    read_string_body(prefix_start, quote_at + (triple ? 3 : 1), quote, triple, raw, bytes, unicode);
}

// The body of a plain string or bytes literal up to its closing quote, every escape checked.
void TokenizerState::read_string_body(std::size_t start, std::size_t body_start, char quote,
                                      bool triple, bool raw, bool bytes, bool unicode) {
    std::size_t i = body_start;
    bool decoded = false;
    while (true) {
        i = next_string_stop(source, i, quote, triple);
        if (i >= size) {
            fail(start, i,
                 triple ? "triple-quoted string literal is not closed"
                        : "string literal is not closed on its line");
            return;
        }
        const char c = source[i];
        if (c == quote) {
            if (!triple) {
                ++i;
                break;
            }
            if (at(i + 1) == quote && at(i + 2) == quote && !at_end(i + 2)) {
                i += 3;
                break;
            }
            ++i;
        } else if (c == '\\') {
            note_backslash_in_field(i);
            if (raw) {
                const std::size_t line_break = line_break_length(i + 1);
                decoded = decoded || at(i + 1) == '\r';
                const char next = at(i + 1);
                i += line_break > 0 ? 1 + line_break : (next == quote || next == '\\') ? 2 : 1;
                continue;
            }
            const Escape escape = read_escape(source, i, bytes);
            if (escape.kind == EscapeKind::error) {
                fail(i, i + escape.length, std::string(escape.message));
                return;
            }
            decoded = decoded || escape.kind != EscapeKind::kept;
            i += escape.length;
        } else if (c == '\n' || c == '\r') {
            if (!triple) {
                fail(start, i, "string literal is not closed on its line");
                return;
            }
            decoded = decoded || c == '\r';
            ++i;
        } else {
            const std::size_t length = check_text_byte(i, bytes);
            if (length == 0) {
                return;
            }
            i += length;
        }
    }
    TokenFlags flags = 0;
    flags |= raw ? token_flag::raw : 0;
    flags |= bytes ? token_flag::bytes : 0;
    flags |= triple ? token_flag::triple_quoted : 0;
    flags |= unicode ? token_flag::unicode_prefix : 0;
    flags |= decoded ? token_flag::needs_decoding : 0;
    emit(TokenKind::string, start, i, flags);
    pos = i;
}

void TokenizerState::fail_bracket_depth(std::size_t i) {
    fail(i, i + 1, "too many nested brackets (at most " + std::to_string(kMaxBracketDepth) + ")");
}

void TokenizerState::fail_bracket_mismatch(char close, std::size_t i) {
    if (bracket_depth == 0) {
        fail(i, i + 1, std::string("'") + close + "' closes no open bracket");
        return;
    }
    const char open = brackets[bracket_depth - 1].open;
    fail(i, i + 1, std::string("'") + close + "' does not match the open '" + open + "'");
}

void TokenizerState::read_operator() {
    const ScannedOperator scanned = scan_operator();
    if (scanned.length == 0) {
        return;
    }
    emit(scanned.kind, pos, pos + scanned.length);
    pos += scanned.length;
}

// The operator or bracket at `pos`, with the brackets and modes it opens or closes; length 0 when
// it failed or produced its token itself (a `}` that closes a replacement field).
TokenizerState::ScannedOperator TokenizerState::scan_operator() {
    const char c = source[pos];
    const char second = at(pos + 1);
    switch (c) {
        case '(':
        case '[':
        case '{':
            if (!open_bracket(c, pos)) {
                return {};
            }
            return {c == '('   ? TokenKind::left_paren
                    : c == '[' ? TokenKind::left_bracket
                               : TokenKind::left_brace,
                    1};
        case ')':
        case ']':
        case '}':
            if (c == '}' && in_field_expression() && bracket_depth == modes.back().field_depth) {
                close_field(pos);
                return {};
            }
            if (!close_bracket(c, pos)) {
                return {};
            }
            return {c == ')'   ? TokenKind::right_paren
                    : c == ']' ? TokenKind::right_bracket
                               : TokenKind::right_brace,
                    1};
        case ':':
            if (in_field_expression() && bracket_depth == modes.back().field_depth) {
                modes.back().kind = ModeKind::format_spec;
                return {TokenKind::colon, 1};
            }
            return second == '=' ? ScannedOperator{TokenKind::colon_equal, 2}
                                 : ScannedOperator{TokenKind::colon, 1};
        case '.':
            return second == '.' && at(pos + 2) == '.' ? ScannedOperator{TokenKind::ellipsis, 3}
                                                       : ScannedOperator{TokenKind::dot, 1};
        case '\0':
            fail(pos, pos + 1, "null byte in the source");
            return {};
        default: {
            const OperatorForms& forms = kOperatorForms[static_cast<unsigned char>(c)];
            if (forms.single == kNoForm) {
                fail(pos, pos + 1, unexpected_character_message(source, pos));
                return {};
            }
            if (c == '-' && second == '>') {
                return {TokenKind::right_arrow, 2};
            }
            if (forms.doubled != kNoForm && second == c) {
                const bool with_equal = at(pos + 2) == '=';
                return {with_equal ? forms.doubled_equal : forms.doubled, with_equal ? 3u : 2u};
            }
            if (forms.with_equal != kNoForm && second == '=') {
                return {forms.with_equal, 2};
            }
            return {forms.single, 1};
        }
    }
}

}  // namespace tovra::platform::python_syntax::detail
