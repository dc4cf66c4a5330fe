/*
 * These tests check how Python literals and names turn into values: string escapes and line
 * breaks, integers, floats and identifiers. A source is tokenized first, and the token is then
 * passed with that same source text to the function that computes the value. Two helpers do the
 * tokenizing, one stopping at the first token of a wanted kind and the other joining the values of
 * all string pieces. Names that Python refuses in an escape are caught earlier, as an error token,
 * so that test uses the tokenizer alone.
 */
#include "platform/python_syntax/literal_values.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/python_syntax/tokenizer.hpp"

namespace tovra::platform::python_syntax {
namespace {

// The first token of kind `kind` in the source (the source must tokenize without error).
Token first_token(std::string_view source, TokenKind kind) {
    // The loop has no condition of its own, so the end marker and the error token must both stop
    // it. A source without the wanted kind therefore returns the end marker with no failure
    // reported here; the caller's checks then run on that token.
    Tokenizer tokenizer(source);
    for (Token token = tokenizer.next();; token = tokenizer.next()) {
        EXPECT_NE(token.kind, TokenKind::error) << tokenizer.error().message;
        if (token.kind == kind || token.kind == TokenKind::end_marker ||
            token.kind == TokenKind::error) {
            return token;
        }
    }
}

// The values of all string tokens of a source, joined (implicit concatenation).
std::string string_values(std::string_view source) {
    Tokenizer tokenizer(source);
    std::string value;
    for (Token token = tokenizer.next(); token.kind != TokenKind::end_marker;
         token = tokenizer.next()) {
        EXPECT_NE(token.kind, TokenKind::error) << source << ": " << tokenizer.error().message;
        // EXPECT_NE records the failure but does not leave the function, so the break ends the
        // scan, and the caller compares whatever was joined so far.
        if (token.kind == TokenKind::error) {
            break;
        }
        // Tokens of f-string fields, such as names and braces, add nothing. In f'{x:\x41{y}}' only
        // the format spec text counts, giving "A".
        if (token.kind == TokenKind::string || token.kind == TokenKind::fstring_middle ||
            token.kind == TokenKind::tstring_middle) {
            append_string_value(source, token, value);
        }
    }
    return value;
}

TEST(LiteralValues, StringEscapesAndLineBreaks) {
    struct Case {
        std::string_view source;
        std::string_view value;
    };
    const std::vector<Case> cases = {
        {"'plain' \"text\"", "plaintext"},
        {R"('\\ \' \" \a \b \f \n \r \t \v')", "\\ ' \" \a \b \f \n \r \t \v"},
        {R"('\0\101\7777')", std::string_view("\0A\xC7\xBF"
                                              "7",
                                              5)},
        {R"('\x41\u00e9\U0001F600')", "A\xC3\xA9\xF0\x9F\x98\x80"},
        {R"('\d\8 \{')", "\\d\\8 \\{"},
        {"'a\\\nb' 'c\\\r\nd'", "abcd"},
        {"'''a\r\nb\rc'''", "a\nb\nc"},
        {"r'''a\r\nb'''", "a\nb"},
        {R"(r'\n\'')", "\\n\\'"},
        {R"(b'\x41\777\u0041\N{x}')", "A\xFF\\u0041\\N{x}"},
        {R"('\N{LATIN SMALL LETTER E WITH ACUTE}\N{latin small letter a}')",
         "\xC3\xA9"
         "a"},
        // Name aliases of every type (control, abbreviation, correction, figment) and names
        // that ICU derives from the code point.
        {R"('\N{LINE FEED}\N{LF}\N{NBSP}\N{BYTE ORDER MARK}\N{HANGUL SYLLABLE GA}')",
         "\n\n\xC2\xA0\xEF\xBB\xBF\xEA\xB0\x80"},
        {R"('\N{CJK UNIFIED IDEOGRAPH-4E00}\N{CJK COMPATIBILITY IDEOGRAPH-F900}')",
         "\xE4\xB8\x80\xEF\xA4\x80"},
        // Lone surrogates keep their three-byte form.
        {R"('\ud800\udc00')", "\xED\xA0\x80\xED\xB0\x80"},
        // f-string text: doubled braces single, escapes resolved (not in raw text).
        {R"(f'{{a}}\n{x}\x41' rf'\n{{')", "{a}\nA\\n{"},
        {R"(f'{x:\x41{y}}')", "A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(string_values(c.source), c.value) << c.source;
    }
}

TEST(LiteralValues, NamesPythonRefuses) {
    // Twice: the second lookup of a name answers from what the first one found.
    for (int round = 0; round < 2; ++round) {
        for (std::string_view source :
             {R"('\N{TANGUT IDEOGRAPH-17000}')", R"('\N{ LF}')", R"('\N{LATIN SMALL LETTER A }')",
              R"('\N{<control-000A>}')"}) {
            // Each source gets a new tokenizer in both rounds, so the second round repeats the
            // lookup without any state of the first tokenizer.
            Tokenizer tokenizer(source);
            EXPECT_EQ(tokenizer.next().kind, TokenKind::error) << source;
        }
    }
}

TEST(LiteralValues, RepeatedNamesInAnyCaseNameTheSameCharacter) {
    // The expected bullets match only if the compiler encodes narrow literals as UTF-8.
    EXPECT_EQ(string_values(R"('\N{bullet}\N{BULLET}\N{Bullet}\N{LF}\N{lf}')"),
              "\u2022\u2022\u2022\n\n");
}

TEST(LiteralValues, FlagsTellWhenTheTextIsTheValue) {
    // Decoding is needed only where value and text differ: \d is no escape and keeps its
    // backslash, as raw text does, whereas {{ becomes a single brace.
    EXPECT_FALSE(first_token("'abc'", TokenKind::string).has(token_flag::needs_decoding));
    EXPECT_TRUE(first_token("'a\\n'", TokenKind::string).has(token_flag::needs_decoding));
    EXPECT_FALSE(first_token("r'a\\n'", TokenKind::string).has(token_flag::needs_decoding));
    EXPECT_FALSE(first_token("'a\\d'", TokenKind::string).has(token_flag::needs_decoding));
    EXPECT_TRUE(first_token("f'{{'", TokenKind::fstring_middle).has(token_flag::needs_decoding));
    const Token bytes = first_token("Rb'''x'''", TokenKind::string);
    EXPECT_TRUE(bytes.has(token_flag::bytes) && bytes.has(token_flag::raw) &&
                bytes.has(token_flag::triple_quoted));
    EXPECT_TRUE(first_token("u'x'", TokenKind::string).has(token_flag::unicode_prefix));
    // No text precedes the field, so the first middle token is the spec ">3".
    EXPECT_TRUE(first_token("f'{x:>3}'", TokenKind::fstring_middle).has(token_flag::format_spec));
}

TEST(LiteralValues, Integers) {
    struct Case {
        std::string_view source;
        std::uint64_t value;
        bool fits;
    };
    // The limit is 2^64 - 1, or 18446744073709551615. One more, in decimal or hexadecimal, must
    // clear fits and leave the integer at 0.
    const std::vector<Case> cases = {
        {"0", 0, true},
        {"00", 0, true},
        {"999999999999999999", 999'999'999'999'999'999, true},
        {"9999999999999999999", 9'999'999'999'999'999'999U, true},
        {"1_000_000", 1'000'000, true},
        {"0xff", 255, true},
        {"0O17", 15, true},
        {"0b_101", 5, true},
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max(), true},
        {"0xFFFF_FFFF_FFFF_FFFF", std::numeric_limits<std::uint64_t>::max(), true},
        {"18446744073709551616", 0, false},
        {"0x1_0000_0000_0000_0000", 0, false},
    };
    for (const Case& c : cases) {
        const NumberValue number = number_value(c.source, first_token(c.source, TokenKind::number));
        EXPECT_EQ(number.kind, NumberKind::integer) << c.source;
        EXPECT_EQ(number.fits, c.fits) << c.source;
        EXPECT_EQ(number.integer, c.value) << c.source;
    }
}

TEST(LiteralValues, FloatsAreCorrectlyRounded) {
    struct Case {
        std::string_view source;
        NumberKind kind;
        double value;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and the tie goes to the even one,
    // ...992. 0.0000001e-330 is 1e-337, below half the smallest subnormal, so it becomes 0. The
    // twenty-digit exponent exceeds 64 bits and must still give infinity.
    const std::vector<Case> cases = {
        {"0.1", NumberKind::floating, 0.1},
        {"1.", NumberKind::floating, 1.0},
        {".5", NumberKind::floating, 0.5},
        {"1_0.2_5e-1_0", NumberKind::floating, 10.25e-10},
        {"9007199254740993.0", NumberKind::floating, 9007199254740992.0},
        {"2.2250738585072011e-308", NumberKind::floating, 2.2250738585072011e-308},
        {"4.9406564584124654e-324", NumberKind::floating, 4.9406564584124654e-324},
        {"1e400", NumberKind::floating, infinity},
        {"1e-400", NumberKind::floating, 0.0},
        {"0.0000001e-330", NumberKind::floating, 0.0},
        {"1e99999999999999999999", NumberKind::floating, infinity},
        {"10j", NumberKind::imaginary, 10.0},
        {"1.5e3J", NumberKind::imaginary, 1500.0},
        {"1e999j", NumberKind::imaginary, infinity},
    };
    for (const Case& c : cases) {
        const NumberValue number = number_value(c.source, first_token(c.source, TokenKind::number));
        EXPECT_EQ(number.kind, c.kind) << c.source;
        // The comparison is exact, since a tolerance would hide an error in the last bit.
        EXPECT_EQ(number.real, c.value) << c.source;
    }
}

TEST(LiteralValues, NonAsciiNamesAreNfkcNormalised) {
    // The first three bytes are U+FB01, the single-character ligature that NFKC splits into "f"
    // and "i".
    EXPECT_EQ(normalized_name("\xEF\xAC\x81le", first_token("\xEF\xAC\x81le", TokenKind::name)),
              "file");
    EXPECT_EQ(normalized_name("\xE2\x84\x8C", first_token("\xE2\x84\x8C", TokenKind::name)), "H");
    EXPECT_EQ(normalized_name("plain", first_token("plain", TokenKind::name)), "plain");
}

}  // namespace
}  // namespace tovra::platform::python_syntax
