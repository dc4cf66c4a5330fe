#pragma once

#include <cstdint>
#include <string_view>

namespace tovra::platform::python_syntax {

// The kinds of significant tokens. Comments are not tokens of the stream: the tokenizer keeps them
// in a list of their own. Hard keywords have kinds of their own; the soft keywords (`match`,
// `case`, `type`, `_`) are names, and the parser tells them apart by their text.
enum class TokenKind : std::uint8_t {
    end_marker,  // empty, at the end of the source
    newline,     // the line break that ends a logical line (empty at the end of the source)
    indent,      // from the start of the line to its first token
    dedent,      // empty, at the first token of the line (or at the end of the source)

    name,
    number,
    string,  // a plain string or bytes literal, prefix and quotes included

    // f-strings and t-strings: the start is the prefix with the opening quote, a middle is a run
    // of literal text (raw, with `{{` and `}}` still doubled), the end is the closing quote. The
    // replacement fields between them are ordinary tokens from `{` to the matching `}`.
    fstring_start,
    fstring_middle,
    fstring_end,
    tstring_start,
    tstring_middle,
    tstring_end,

    // Hard keywords.
    kw_false,
    kw_none,
    kw_true,
    kw_and,
    kw_as,
    kw_assert,
    kw_async,
    kw_await,
    kw_break,
    kw_class,
    kw_continue,
    kw_def,
    kw_del,
    kw_elif,
    kw_else,
    kw_except,
    kw_finally,
    kw_for,
    kw_from,
    kw_global,
    kw_if,
    kw_import,
    kw_in,
    kw_is,
    kw_lambda,
    kw_nonlocal,
    kw_not,
    kw_or,
    kw_pass,
    kw_raise,
    kw_return,
    kw_try,
    kw_while,
    kw_with,
    kw_yield,

    // Operators and delimiters.
    left_paren,          // (
    right_paren,         // )
    left_bracket,        // [
    right_bracket,       // ]
    left_brace,          // {
    right_brace,         // }
    colon,               // :
    comma,               // ,
    semicolon,           // ;
    plus,                // +
    minus,               // -
    star,                // *
    slash,               // /
    vertical_bar,        // |
    ampersand,           // &
    less,                // <
    greater,             // >
    equal,               // =
    dot,                 // .
    percent,             // %
    equal_equal,         // ==
    not_equal,           // !=
    less_equal,          // <=
    greater_equal,       // >=
    tilde,               // ~
    circumflex,          // ^
    left_shift,          // <<
    right_shift,         // >>
    double_star,         // **
    plus_equal,          // +=
    minus_equal,         // -=
    star_equal,          // *=
    slash_equal,         // /=
    percent_equal,       // %=
    ampersand_equal,     // &=
    vertical_bar_equal,  // |=
    circumflex_equal,    // ^=
    left_shift_equal,    // <<=
    right_shift_equal,   // >>=
    double_star_equal,   // **=
    double_slash,        // //
    double_slash_equal,  // //=
    at,                  // @
    at_equal,            // @=
    right_arrow,         // ->
    ellipsis,            // ...
    colon_equal,         // :=
    exclamation,         // ! (the conversion marker of a replacement field)

    error,  // a lexical error: the tokenizer's `error()` tells which
};

// Bits of `Token::flags`. Each bit has a meaning only for the kinds named beside it.
using TokenFlags = std::uint16_t;
namespace token_flag {
// string, fstring_*, tstring_*: a raw literal (`r` in the prefix), escapes are kept as written.
inline constexpr TokenFlags raw = 1u << 0;
// string: a bytes literal (`b` in the prefix).
inline constexpr TokenFlags bytes = 1u << 1;
// string, fstring_*, tstring_*: triple-quoted.
inline constexpr TokenFlags triple_quoted = 1u << 2;
// string: written with the `u` prefix.
inline constexpr TokenFlags unicode_prefix = 1u << 3;
// string, fstring_middle, tstring_middle: the value differs from the text between the quotes
// (an escape, a carriage return, or a doubled brace); without it the value is that text.
inline constexpr TokenFlags needs_decoding = 1u << 4;
// fstring_middle, tstring_middle: literal text of a format spec (after the `:` of a field).
inline constexpr TokenFlags format_spec = 1u << 5;
// name: holds non-ASCII characters, so its identifier is the NFKC form (`normalized_name`).
inline constexpr TokenFlags non_ascii = 1u << 6;
// number: a float (a point or an exponent) or an imaginary number (`j` suffix).
inline constexpr TokenFlags floating = 1u << 7;
inline constexpr TokenFlags imaginary = 1u << 8;
// number: written with `_` between digits.
inline constexpr TokenFlags underscores = 1u << 9;
}  // namespace token_flag

// Which pre-3.12 rule of f-strings a construct breaks (it is valid from 3.12 on). Before 3.12 an
// f-string was first read as an ordinary string literal and its fields were parsed afterwards.
enum class LegacyFStringRule : std::uint8_t {
    quote_reused,                 // the closing quote appears inside a field
    line_break_in_single_quoted,  // a line break inside a field of a single-quoted f-string
    backslash_in_expression,      // a backslash in the expression part of a field
    comment_in_expression,        // a comment in the expression part of a field
    nested_too_deeply,            // a field in the format spec of a field in a format spec
};

// The fixed spelling of a keyword or operator kind ("def", "**="); empty for the other kinds.
std::string_view token_kind_text(TokenKind kind) noexcept;

// A short stable name of the kind for dumps and messages ("name", "left_paren", "kw_def").
std::string_view token_kind_name(TokenKind kind) noexcept;

}  // namespace tovra::platform::python_syntax
