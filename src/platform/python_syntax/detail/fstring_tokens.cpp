/*
 * Splits f-strings and t-strings into start, middle, brace and end tokens. Two stacks carry the
 * state: fstrings holds the open literals, and modes says whether the position is in literal text,
 * a field's expression or a format spec. Opening a literal or a field pushes a mode and closing
 * pops it, which uncovers the state to resume. Each reader starts at pos, scans to the next point
 * of interest, emits what it passed and leaves pos there. Constructs that older Python grammars
 * refused are collected in legacy_breaks along the way.
 */
#include <algorithm>
#include <string>

#include "platform/python_syntax/detail/byte_classes.hpp"
#include "platform/python_syntax/detail/escapes.hpp"
#include "platform/python_syntax/detail/tokenizer_state.hpp"

namespace tovra::platform::python_syntax::detail {
namespace {

std::string not_closed_message(const OpenFString& fstring) {
    const char* kind = fstring.is_template ? "t-string" : "f-string";
    return fstring.triple ? std::string("triple-quoted ") + kind + " is not closed"
                          : std::string(kind) + " is not closed on its line";
}

// Whether the literal is a template is not among the flags, because the token kind already tells
// it.
TokenFlags fstring_flags(const OpenFString& fstring) {
    TokenFlags flags = 0;
    flags |= fstring.raw ? token_flag::raw : 0;
    flags |= fstring.triple ? token_flag::triple_quoted : 0;
    return flags;
}

}  // namespace

// The index must lie inside the source, as the first byte is read directly. In a triple-quoted
// literal one or two quotes are plain text.
bool TokenizerState::is_closing_quote(const OpenFString& fstring, std::size_t i) const noexcept {
    if (source[i] != fstring.quote) {
        return false;
    }
    return !fstring.triple || (at(i + 1) == fstring.quote && at(i + 2) == fstring.quote);
}

bool TokenizerState::in_field_expression() const noexcept {
    return !modes.empty() && modes.back().kind == ModeKind::field_expression;
}

// The f-string whose replacement field holds the current position in its expression part.
OpenFString* TokenizerState::innermost_field_owner() noexcept {
    // The search goes from the innermost mode outwards and passes over text modes. In f"{f'\n'}"
    // the backslash is in the inner text, but the field around it belongs to the outer f-string,
    // so that one is returned.
    for (auto mode = modes.rbegin(); mode != modes.rend(); ++mode) {
        if (mode->kind == ModeKind::field_expression) {
            return &fstrings[mode->fstring];
        }
    }
    return nullptr;
}

void TokenizerState::note_backslash_in_field(std::size_t i) {
    if (modes.empty()) {
        return;
    }
    // Only the first backslash is noted for each f-string; the flag on the owner suppresses the
    // later ones.
    if (OpenFString* owner = innermost_field_owner(); owner && !owner->backslash_noted) {
        owner->backslash_noted = true;
        note_legacy(LegacyFStringRule::backslash_in_expression, owner->start, i);
    }
}

// Keeps the list in source order (a check made when an f-string closes can find a position
// before those noted while it was open).
void TokenizerState::note_legacy(LegacyFStringRule rule, std::uint32_t fstring_start,
                                 std::size_t offset) {
    const LegacyFStringBreak entry{rule, fstring_start, static_cast<std::uint32_t>(offset)};
    // upper_bound places an entry after those with the same offset, so equal offsets keep the
    // order in which they were noted.
    const auto place =
        std::upper_bound(legacy_breaks.begin(), legacy_breaks.end(), entry,
                         [](const LegacyFStringBreak& a, const LegacyFStringBreak& b) {
                             return a.offset < b.offset;
                         });
    legacy_breaks.insert(place, entry);
}

void TokenizerState::open_fstring(std::size_t prefix_start, std::size_t quote_at, char quote,
                                  bool triple, bool raw, bool is_template) {
    // Checked before anything is pushed or emitted, so a refused literal leaves both stacks as
    // they were.
    if (fstrings.size() == kMaxFStringNesting) {
        fail(prefix_start, quote_at + 1,
             "too many nested f-strings (at most " + std::to_string(kMaxFStringNesting) + ")");
        return;
    }
    const std::size_t body_start = quote_at + (triple ? 3 : 1);
    OpenFString fstring;
    fstring.start = static_cast<std::uint32_t>(prefix_start);
    fstring.body_start = static_cast<std::uint32_t>(body_start);
    fstring.quote = quote;
    fstring.triple = triple;
    fstring.raw = raw;
    fstring.is_template = is_template;
    fstrings.push_back(fstring);
    Mode mode;
    mode.kind = ModeKind::fstring_text;
    // An index rather than a pointer, so that it still names the same entry after more f-strings
    // are pushed.
    mode.fstring = static_cast<std::uint32_t>(fstrings.size() - 1);
    modes.push_back(mode);
    emit(is_template ? TokenKind::tstring_start : TokenKind::fstring_start, prefix_start,
         body_start, fstring_flags(fstring));
    pos = body_start;
}

// Emits nothing for an empty run: f"{x}" has no middle token on either side of its field. The
// decoded flag marks text whose value differs from its source bytes, which a reader of the token
// then has to decode.
void TokenizerState::emit_middle(const OpenFString& fstring, std::size_t start, std::size_t end,
                                 bool decoded, bool in_spec) {
    if (end == start) {
        return;
    }
    TokenFlags flags = fstring_flags(fstring);
    flags |= decoded ? token_flag::needs_decoding : 0;
    flags |= in_spec ? token_flag::format_spec : 0;
    emit(fstring.is_template ? TokenKind::tstring_middle : TokenKind::fstring_middle, start, end,
         flags);
}

// A backslash in literal text: an escape (checked), or in raw text a backslash that only keeps a
// following quote from closing the string. False after failing.
bool TokenizerState::read_text_backslash(const OpenFString& fstring, std::size_t& i,
                                         bool& decoded) {
    note_backslash_in_field(i);
    if (fstring.raw) {
        const std::size_t line_break = line_break_length(i + 1);
        decoded = decoded || at(i + 1) == '\r';
        const char next = at(i + 1);
        // A line break is skipped together with its backslash, so the caller's check for breaks in
        // single-quoted text does not see it. A quote or second backslash is skipped as a pair.
        // Otherwise only the backslash is passed, so the brace in rf"\{x}" still opens a field.
        i += line_break > 0 ? 1 + line_break : (next == fstring.quote || next == '\\') ? 2 : 1;
        return true;
    }
    const Escape escape = read_escape(source, i, false);
    if (escape.kind == EscapeKind::error) {
        fail(i, i + escape.length, std::string(escape.message));
        return false;
    }
    // A kept backslash is its own value and needs no decoding. A \N{...} escape is passed whole
    // here, so its braces are not taken for a field.
    decoded = decoded || escape.kind != EscapeKind::kept;
    i += escape.length;
    return true;
}

// Literal text of an f-string up to a replacement field or the closing quote.
void TokenizerState::read_fstring_text() {
    // Taken by value, because close_fstring pops the entry from the stack.
    const OpenFString fstring = fstrings[modes.back().fstring];
    const std::size_t start = pos;
    std::size_t i = pos;
    bool decoded = false;
    while (true) {
        i = next_fstring_stop(source, i);
        if (i >= size) {
            fail(fstring.start, i, not_closed_message(fstring));
            return;
        }
        const char c = source[i];
        if (c == '\'' || c == '"') {
            if (is_closing_quote(fstring, i)) {
                emit_middle(fstring, start, i, decoded, false);
                close_fstring(i);
                return;
            }
            ++i;
        } else if (c == '{' || c == '}') {
            // A doubled brace stands for one brace, so the token needs decoding. This test has to
            // come before the one for a single '{', which would open a field.
            if (at(i + 1) == c && !at_end(i + 1)) {
                decoded = true;
                i += 2;
            } else if (c == '{') {
                emit_middle(fstring, start, i, decoded, false);
                open_field(i, 0);
                return;
            } else {
                fail(i, i + 1, "a '}' in the text of an f-string must be doubled");
                return;
            }
        } else if (c == '\\') {
            if (!read_text_backslash(fstring, i, decoded)) {
                return;
            }
        } else if (c == '\n' || c == '\r') {
            if (!fstring.triple) {
                fail(fstring.start, i, not_closed_message(fstring));
                return;
            }
            decoded = decoded || c == '\r';
            ++i;
        } else {
            // Just NUL and non-ASCII bytes are left here, as the other stops are handled above. A
            // length of zero ends the scan.
            const std::size_t length = check_text_byte(i, false);
            if (length == 0) {
                return;
            }
            i += length;
        }
    }
}

// Literal text of a format spec, up to a nested field or the `}` that closes the field. In a
// single-quoted f-string a line break ends the format spec's text; only the `}` may follow.
void TokenizerState::read_format_spec() {
    const Mode mode = modes.back();
    const OpenFString fstring = fstrings[mode.fstring];
    const std::size_t start = pos;
    std::size_t i = pos;
    bool decoded = false;
    // Unlike in literal text, doubled braces have no special meaning: every '{' reached here opens
    // a nested field and every '}' closes the current one. For f"{x:>{w}}" the middle token is ">"
    // and w is read one nesting level deeper.
    while (true) {
        i = next_fstring_stop(source, i);
        if (i >= size) {
            fail(fstring.start, i, not_closed_message(fstring));
            return;
        }
        const char c = source[i];
        if (c == '{') {
            emit_middle(fstring, start, i, decoded, true);
            open_field(i, mode.spec_nesting + 1);
            return;
        }
        if (c == '}') {
            emit_middle(fstring, start, i, decoded, true);
            close_field(i);
            return;
        }
        if (c == '\'' || c == '"') {
            if (is_closing_quote(fstring, i)) {
                fail(i, i + 1, "the replacement field is not closed before the end of its string");
                return;
            }
            ++i;
        } else if (c == '\\') {
            if (!read_text_backslash(fstring, i, decoded)) {
                return;
            }
        } else if (c == '\n' || c == '\r') {
            if (!fstring.triple) {
                emit_middle(fstring, start, i, decoded, true);
                // The mode changes while pos stays on the line break, which read_spec_end accepts
                // as white space before the brace.
                modes.back().kind = ModeKind::spec_closed;
                pos = i;
                return;
            }
            decoded = decoded || c == '\r';
            ++i;
        } else {
            const std::size_t length = check_text_byte(i, false);
            if (length == 0) {
                return;
            }
            i += length;
        }
    }
}

void TokenizerState::read_spec_end() {
    std::size_t i = pos;
    while (i < size && (source[i] == ' ' || source[i] == '\t' || source[i] == '\f' ||
                        source[i] == '\n' || source[i] == '\r')) {
        ++i;
    }
    if (i < size && source[i] == '}') {
        close_field(i);
        return;
    }
    // At the end of the source there is no byte to point at, so the reported range is empty.
    fail(i, i < size ? i + 1 : i, "expected '}' after the format spec");
}

void TokenizerState::open_field(std::size_t i, std::uint32_t spec_nesting) {
    if (spec_nesting > kMaxSpecNesting) {
        fail(i, i + 1,
             "replacement fields nest too deeply in format specs (at most " +
                 std::to_string(kMaxSpecNesting) + " levels)");
        return;
    }
    // Comes before any change to the f-string or the modes, so a refused bracket leaves no
    // half-open field. bracket_depth is read only after this call.
    if (!open_bracket('{', i)) {
        return;
    }
    const std::uint32_t owner = modes.back().fstring;
    OpenFString& fstring = fstrings[owner];
    fstring.has_field = true;
    // Counted from 0 for a field in plain text: in f"{a:{b:{c}}}" a has 0, b has 1 and c has 2, so
    // c is noted.
    if (spec_nesting >= 2 && !fstring.is_template) {
        note_legacy(LegacyFStringRule::nested_too_deeply, fstring.start, i);
    }
    Mode mode;
    mode.kind = ModeKind::field_expression;
    mode.fstring = owner;
    mode.field_depth = static_cast<std::uint32_t>(bracket_depth);
    mode.spec_nesting = spec_nesting;
    modes.push_back(mode);
    emit(TokenKind::left_brace, i, i + 1);
    pos = i + 1;
}

// Undoes open_field: the popped mode uncovers the text or the outer format spec that held the
// field, and reading resumes after the brace.
void TokenizerState::close_field(std::size_t i) {
    --bracket_depth;
    modes.pop_back();
    emit(TokenKind::right_brace, i, i + 1);
    pos = i + 1;
}

void TokenizerState::close_fstring(std::size_t i) {
    // Copied before the pop, since the end token and the check of quotes below still need it.
    const OpenFString fstring = fstrings.back();
    const std::size_t end = i + (fstring.triple ? 3 : 1);
    modes.pop_back();
    fstrings.pop_back();
    emit(fstring.is_template ? TokenKind::tstring_end : TokenKind::fstring_end, i, end,
         fstring_flags(fstring));
    pos = end;
    // Without a field the text scan has already stopped at the first closing quote, so there is
    // nothing to find.
    if (fstring.has_field && !fstring.is_template) {
        check_legacy_quotes(fstring, i);
    }
}

// Before 3.12 an f-string ended where an ordinary string literal with its quotes would end. When
// that is before its real end, a field reuses the closing quote or (single-quoted) holds a line
// break.
void TokenizerState::check_legacy_quotes(const OpenFString& fstring, std::size_t end) {
    // Rescans the body, fields included, and stops at the first hit, so it adds at most one entry.
    // In f"{d["k"]}" the body starts at offset 2 and the quote at offset 5 is noted. The real
    // closing quote lies at `end`, outside the loop.
    for (std::size_t i = fstring.body_start; i < end;) {
        const char c = source[i];
        if (c == '\\') {
            const std::size_t line_break = line_break_length(i + 1);
            // The byte after a backslash is passed unseen, so an escaped quote does not count as a
            // closing one.
            i += 1 + (line_break > 0 ? line_break : 1);
        } else if (is_closing_quote(fstring, i)) {
            note_legacy(LegacyFStringRule::quote_reused, fstring.start, i);
            return;
        } else if (!fstring.triple && (c == '\n' || c == '\r')) {
            note_legacy(LegacyFStringRule::line_break_in_single_quoted, fstring.start, i);
            return;
        } else {
            ++i;
        }
    }
}

}  // namespace tovra::platform::python_syntax::detail
