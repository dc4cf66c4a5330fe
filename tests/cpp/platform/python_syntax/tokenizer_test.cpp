/*
 * Checks the tokenizer from the outside: tokens, byte ranges, comments, errors and limits. The
 * table tests turn each source into one line of text with render_tokens, which shows kinds and
 * texts but neither flags nor token ranges. Later tests compare rows of kind, flags and range
 * instead, and hold three ways of reading to one result: next token by token, read_all in one go,
 * and read_all over a source padded with zero bytes. read_all_sources feeds both of those
 * comparisons, so an input added there is tried in each.
 */
#include "platform/python_syntax/tokenizer.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/python_syntax/detail/byte_classes.hpp"
#include "platform/python_syntax/detail/tokenizer_state.hpp"
#include "token_rendering.hpp"

namespace tovra::platform::python_syntax {
namespace {

using namespace std::string_view_literals;

using testing::render_tokens;

// One row of a table test. The expected line uses the format of render_tokens, where `colon::`
// reads as the kind colon, the separator and the text `:`.
struct Case {
    // A plain literal converts to a view that stops at its first zero byte, so a source that holds
    // a null byte must be written with the sv suffix to keep its full length.
    std::string_view source;
    std::string_view tokens;
};

// Uses EXPECT rather than ASSERT, so one wrong row does not hide the rows after it. Each failure
// is reported at the same line in here, which is why the source is printed to tell the rows apart.
void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(render_tokens(c.source), c.tokens) << "source: " << c.source;
    }
}

// Covers newline, indent and dedent tokens. A last line without a line break still gets its
// newline token, and blocks still open at the end get their dedents before the end marker. For the
// tab case, a space and a tab reach column 8 and three tabs reach column 24, so `d` opens a second
// block. In the form feed case the four spaces after it count from 0 again, so `c` stays in the
// block of `b`.
TEST(Tokenizer, LineStructure) {
    expect_cases({
        {"", "end_marker"},
        {"x", "name:x newline end_marker"},
        {"x\n", "name:x newline end_marker"},
        {"\n\n# only a comment\n   \n", "end_marker"},
        {"if a:\n    b\nc\n",
         "kw_if:if name:a colon:: newline indent name:b newline dedent name:c newline end_marker"},
        {"if a:\n  if b:\n    c\n",
         "kw_if:if name:a colon:: newline indent kw_if:if name:b colon:: newline indent name:c "
         "newline dedent dedent end_marker"},
        // Blank and comment lines inside a block do not end it; their indentation is ignored.
        {"if a:\n    b\n\n  # note\n    c\n",
         "kw_if:if name:a colon:: newline indent name:b newline name:c newline dedent end_marker"},
        // Line breaks inside brackets and after a backslash join lines.
        {"f(a,\n  b)\n",
         "name:f left_paren:( name:a comma:, name:b right_paren:) newline end_marker"},
        {"a = 1 + \\\n    2\n", "name:a equal:= number:1 plus:+ number:2 newline end_marker"},
        // Continuations inside the indentation: the first backslash past column 0 gives the
        // indentation, and a line that ends up blank or a comment is skipped.
        {"if a:\n  \\\n      b\n",
         "kw_if:if name:a colon:: newline indent name:b newline dedent end_marker"},
        {"\\\n  \\\n    b\n", "indent name:b newline dedent end_marker"},
        {"  \\\n\nb\n", "name:b newline end_marker"},
        {"  \\\r\n# note\nb\n", "name:b newline end_marker"},
        // CR LF and lone CR end lines too.
        {"a\r\nb\rc", "name:a newline name:b newline name:c newline end_marker"},
        {"if a:\r    b\r",
         "kw_if:if name:a colon:: newline indent name:b newline dedent end_marker"},
        // A tab counts to the next multiple of 8.
        {"if a:\n \tb\n \tc\n\t\t\td\n",
         "kw_if:if name:a colon:: newline indent name:b newline name:c newline indent name:d "
         "newline dedent dedent end_marker"},
        // A form feed resets the column.
        {"if a:\n    b\n\f    c\n",
         "kw_if:if name:a colon:: newline indent name:b newline name:c newline dedent end_marker"},
        // A leading byte-order mark is whitespace.
        {"\xEF\xBB\xBFx = 1\n", "name:x equal:= number:1 newline end_marker"},
        {"x; y", "name:x semicolon:; name:y newline end_marker"},
    });
}

// Soft keywords such as match, type, case and _ come out as plain names, so telling their uses
// apart is left to whoever reads the tokens. Operators take the longest spelling that fits: `//=`
// is one token, but the two dots in `b..c` stay two because only three dots form an ellipsis. The
// bytes E2 84 98 are U+2118, a symbol that Unicode nevertheless lets start an identifier.
TEST(Tokenizer, NamesKeywordsAndOperators) {
    expect_cases({
        {"match = type = case = _",
         "name:match equal:= name:type equal:= name:case equal:= name:_ "
         "newline end_marker"},
        {"async def f(): await x",
         "kw_async:async kw_def:def name:f left_paren:( right_paren:) colon:: kw_await:await "
         "name:x newline end_marker"},
        {"None True False nonlocal yield",
         "kw_none:None kw_true:True kw_false:False "
         "kw_nonlocal:nonlocal kw_yield:yield newline end_marker"},
        {"a**=b//=c>>=d<<=e->f...g:=h!=i",
         "name:a double_star_equal:**= name:b double_slash_equal://= name:c right_shift_equal:>>= "
         "name:d left_shift_equal:<<= name:e right_arrow:-> name:f ellipsis:... name:g "
         "colon_equal::= name:h not_equal:!= name:i newline end_marker"},
        {"a.b..c@d@=e",
         "name:a dot:. name:b dot:. dot:. name:c at:@ name:d at_equal:@= name:e "
         "newline end_marker"},
        {"ñame = \xE2\x84\x98x", "name:ñame equal:= name:\xE2\x84\x98x newline end_marker"},
        // Prefix-like names not followed by a quote stay names; `ur` is no prefix.
        {"rb = br; ur''",
         "name:rb equal:= name:br semicolon:; name:ur string:'' newline end_marker"},
    });
}

// Error positions differ by sort: a malformed literal is reported at its first byte, while a digit
// outside the base is reported at the digit itself, as with the 2 at offset 2 of `0b2` and the 8
// at offset 3 of `0o18`. A leading zero is refused only for plain integers, so `09.5`, `09e1` and
// `09j` pass while `0777` does not. Letters right after a number are accepted when they form a
// keyword, as in `1if`, but not in `1abc`.
TEST(Tokenizer, NumbersOfEveryForm) {
    expect_cases({
        {"0 00 0_0 7 1_000 0xFF 0o17 0b1_0 0X_a",
         "number:0 number:00 number:0_0 number:7 "
         "number:1_000 number:0xFF number:0o17 "
         "number:0b1_0 number:0X_a newline end_marker"},
        {"1. .5 1.5 1e5 1E-5 1.e5 1_0.0_1e1_0 09.5 09e1",
         "number:1. number:.5 number:1.5 "
         "number:1e5 number:1E-5 number:1.e5 "
         "number:1_0.0_1e1_0 number:09.5 "
         "number:09e1 newline end_marker"},
        {"1j 1.5J 09j 1e3j", "number:1j number:1.5J number:09j number:1e3j newline end_marker"},
        // Keywords may follow a number directly; hexadecimal digits are read greedily.
        {"1if x else 2", "number:1 kw_if:if name:x kw_else:else number:2 newline end_marker"},
        {"0x1for x in y", "number:0x1f kw_or:or name:x kw_in:in name:y newline end_marker"},
        {"1else", "number:1 kw_else:else newline end_marker"},
        {"1.__class__", "error@0:malformed decimal literal"},
        {"1__2", "error@0:malformed decimal literal"},
        {"1_", "error@0:malformed decimal literal"},
        {"1e", "error@0:malformed decimal literal"},
        {"1e+", "error@0:malformed decimal literal"},
        {"1abc", "error@0:malformed decimal literal"},
        {"0x", "error@0:malformed hexadecimal literal"},
        {"0x_", "error@0:malformed hexadecimal literal"},
        {"0b2", "error@2:a binary literal holds only the digits 0 and 1"},
        {"0o18", "error@3:an octal literal holds only the digits 0 to 7"},
        {"0777",
         "error@0:a decimal integer other than zero cannot start with 0 (octal numbers "
         "start with 0o)"},
        {"0_7",
         "error@0:a decimal integer other than zero cannot start with 0 (octal numbers "
         "start with 0o)"},
        {"1.jx", "error@0:malformed imaginary literal"},
    });
}

// Token text keeps prefix, quotes and escapes exactly as written; escapes are checked but not
// replaced. An unclosed literal is reported at its start, a bad escape at its backslash, and a
// non-ASCII character in bytes at its own offset, which is 5 in the `caf` case after the prefix,
// the quote and three letters. In a raw literal a backslash still keeps the next quote from ending
// it, so `r'\''` is one token.
TEST(Tokenizer, StringLiterals) {
    expect_cases({
        {"'a' \"b\" '''c\nd''' \"\"\"e\"\"\"",
         "string:'a' string:\"b\" string:'''c\nd''' string:\"\"\"e\"\"\" newline end_marker"},
        {"r'\\'' b'x' Rb'x' bR'x' u'x' U'x'",
         "string:r'\\'' string:b'x' string:Rb'x' string:bR'x' string:u'x' string:U'x' newline "
         "end_marker"},
        {"'a\\\nb'", "string:'a\\\nb' newline end_marker"},
        {"'' ''", "string:'' string:'' newline end_marker"},
        // The other quote, and in triple-quoted literals a line feed or a lone quote of their own,
        // do not end a literal.
        {"'a\"b' \"a'b\" '''a'b''c\nd\"e''' \"\"\"a\"b\"\"c'\n\"\"\"",
         "string:'a\"b' string:\"a'b\" string:'''a'b''c\nd\"e''' string:\"\"\"a\"b\"\"c'\n\"\"\" "
         "newline end_marker"},
        {"'a\"", "error@0:string literal is not closed on its line"},
        {"\"\"\"a'''\n", "error@0:triple-quoted string literal is not closed"},
        {"'abc", "error@0:string literal is not closed on its line"},
        {"'abc\ndef'", "error@0:string literal is not closed on its line"},
        {"x = '''abc", "name:x equal:= error@4:triple-quoted string literal is not closed"},
        {"b'caf\xC3\xA9'", "error@5:bytes literals can hold only ASCII characters"},
        {"'\\x4'", "error@1:a \\x escape needs two hexadecimal digits"},
        {"'\\u12'", "error@1:a \\u escape needs four hexadecimal digits"},
        {"'\\U0011FFFF'", "error@1:the \\U escape is beyond U+10FFFF, the last Unicode character"},
        {"'\\N{NO SUCH NAME}'", "error@1:unknown character name in a \\N escape"},
        {"'\\N'", "error@1:a \\N escape needs a character name in braces"},
        {"'\\N{}'", "error@1:a \\N escape needs a character name in braces"},
        {"'\\N{LF'", "error@1:a \\N escape needs a character name in braces"},
        // Bytes know no \u, \U or \N; raw literals no escapes at all.
        {"b'\\u12' b'\\N{x}' r'\\x' r'\\N'",
         "string:b'\\u12' string:b'\\N{x}' string:r'\\x' string:r'\\N' newline end_marker"},
    });
}

// An f-string is split into a start, runs of text, the tokens of its fields and an end; empty runs
// give no middle token, and doubled braces stay doubled in the text. What a quote means depends on
// where it stands. In the expression of a field it opens a new literal, so `f'{x'` fails at offset
// 4 with an unclosed string. In a format spec it ends the text, so `f'{x:abc'` fails at offset 8
// with an unclosed field.
TEST(Tokenizer, FormattedStrings) {
    expect_cases({
        {"f'a{x}b'",
         "fstring_start:f' fstring_middle:a left_brace:{ name:x right_brace:} "
         "fstring_middle:b fstring_end:' newline end_marker"},
        {"f'{{a}}'", "fstring_start:f' fstring_middle:{{a}} fstring_end:' newline end_marker"},
        {"f'{x!r:>{w}.{p}}'",
         "fstring_start:f' left_brace:{ name:x exclamation:! name:r colon:: fstring_middle:> "
         "left_brace:{ name:w right_brace:} fstring_middle:. left_brace:{ name:p right_brace:} "
         "right_brace:} fstring_end:' newline end_marker"},
        {"f'{x = }'",
         "fstring_start:f' left_brace:{ name:x equal:= right_brace:} fstring_end:' "
         "newline end_marker"},
        // A top-level `:` starts the format spec even before `=`; `!=` stays an operator.
        {"f'{x:=10}{a!=b}'",
         "fstring_start:f' left_brace:{ name:x colon:: fstring_middle:=10 right_brace:} "
         "left_brace:{ name:a not_equal:!= name:b right_brace:} fstring_end:' newline end_marker"},
        // Inside a format spec `{` always opens a field.
        {"f'{x:{{b}}}'",
         "fstring_start:f' left_brace:{ name:x colon:: left_brace:{ left_brace:{ "
         "name:b right_brace:} right_brace:} right_brace:} fstring_end:' newline "
         "end_marker"},
        // Fields may reuse the quote, nest f-strings, hold comments and line breaks.
        {"f'{'a'}'",
         "fstring_start:f' left_brace:{ string:'a' right_brace:} fstring_end:' newline "
         "end_marker"},
        {"f'{f'{x}'}'",
         "fstring_start:f' left_brace:{ fstring_start:f' left_brace:{ name:x "
         "right_brace:} fstring_end:' right_brace:} fstring_end:' newline "
         "end_marker"},
        {"f'{x # c\n}'",
         "fstring_start:f' left_brace:{ name:x right_brace:} fstring_end:' newline "
         "end_marker"},
        {"f'{ {1: 2}[1] }'",
         "fstring_start:f' left_brace:{ left_brace:{ number:1 colon:: number:2 right_brace:} "
         "left_bracket:[ number:1 right_bracket:] right_brace:} fstring_end:' newline end_marker"},
        // \N{...} is an escape in non-raw text, a field in raw text.
        {"f'\\N{EM DASH}' rf'\\N{x}'",
         "fstring_start:f' fstring_middle:\\N{EM DASH} fstring_end:' fstring_start:rf' "
         "fstring_middle:\\N left_brace:{ name:x right_brace:} fstring_end:' newline end_marker"},
        {"f'\\{x}'",
         "fstring_start:f' fstring_middle:\\ left_brace:{ name:x right_brace:} "
         "fstring_end:' newline end_marker"},
        // In a single-quoted f-string a line break ends the format spec's text.
        {"f'{x:a\n}'",
         "fstring_start:f' left_brace:{ name:x colon:: fstring_middle:a right_brace:} "
         "fstring_end:' newline end_marker"},
        {"f'''a\n{x:\n}'''",
         "fstring_start:f''' fstring_middle:a\n left_brace:{ name:x colon:: "
         "fstring_middle:\n right_brace:} fstring_end:''' newline end_marker"},
        {"t'a{x}'",
         "tstring_start:t' tstring_middle:a left_brace:{ name:x right_brace:} "
         "tstring_end:' newline end_marker"},
        {"f'}'", "fstring_start:f' error@2:a '}' in the text of an f-string must be doubled"},
        {"f'{x}}'",
         "fstring_start:f' left_brace:{ name:x right_brace:} error@5:a '}' in the text of an "
         "f-string must be doubled"},
        {"f'abc", "fstring_start:f' error@0:f-string is not closed on its line"},
        {"t'''abc", "tstring_start:t''' error@0:triple-quoted t-string is not closed"},
        {"f'{x:a\nb}'",
         "fstring_start:f' left_brace:{ name:x colon:: fstring_middle:a error@7:expected '}' after "
         "the format spec"},
        {"f'{x:abc'",
         "fstring_start:f' left_brace:{ name:x colon:: error@8:the replacement field is not closed "
         "before the end of its string"},
        {"f'{(}'",
         "fstring_start:f' left_brace:{ left_paren:( error@4:'}' does not match the open '('"},
        {"f'{x'",
         "fstring_start:f' left_brace:{ name:x error@4:string literal is not closed on its line"},
    });
}

// Tokens before the error are still delivered, and the error then ends the line. An unclosed
// bracket is reported where it was opened, and a bad indentation at the start of its line: offset
// 12 in the first of those cases, after two lines of six bytes. Eight spaces and one tab both
// reach column 8, yet mixing them is an error because they agree only for one tab width. In the
// nested spec case the fields at offsets 5 and 8 use up the two levels, so the one at 11 fails.
TEST(Tokenizer, LexicalErrorsStopTheStream) {
    expect_cases({
        {"a = $", "name:a equal:= error@4:unexpected character '$'"},
        {"a = \xE2\x82\xAC", "name:a equal:= error@4:unexpected character U+20AC '\xE2\x82\xAC'"},
        {"x\xE2\x82\xAC = 1", "error@1:unexpected character U+20AC '\xE2\x82\xAC'"},
        {"a = \xEF\xBB\xBF", "name:a equal:= error@4:unexpected non-printable character U+FEFF"},
        {"a\x0B", "name:a error@1:unexpected non-printable character U+000B"},
        {"a = 1\0"sv, "name:a equal:= number:1 error@5:null byte in the source"},
        {"'a\0'"sv, "error@2:null byte in the source"},
        {"# a\0\n"sv, "error@3:null byte in the source"},
        {"# \xFF\n", "error@2:the source is not valid UTF-8"},
        {"'\xC3'", "error@1:the source is not valid UTF-8"},
        {"\xED\xA0\x80", "error@0:the source is not valid UTF-8"},
        {"a = (1,\n", "name:a equal:= left_paren:( number:1 comma:, error@4:'(' is never closed"},
        {"a)", "name:a error@1:')' closes no open bracket"},
        {"(]", "left_paren:( error@1:']' does not match the open '('"},
        {"a \\ b", "name:a error@2:a line continuation backslash must end its line"},
        {"a \\", "name:a error@2:the source ends after a line continuation"},
        {"a \\\n", "name:a error@2:the source ends after a line continuation"},
        {"  \\\n", "error@2:the source ends after a line continuation"},
        {"f'{a:{b:{c:{d}}}}'",
         "fstring_start:f' left_brace:{ name:a colon:: left_brace:{ name:b colon:: left_brace:{ "
         "name:c colon:: error@11:replacement fields nest too deeply in format specs (at most 2 "
         "levels)"},
        {"if a:\n    b\n  c\n",
         "kw_if:if name:a colon:: newline indent name:b newline "
         "error@12:the indentation does not match any enclosing block"},
        {"if a:\n        b\n\tc\n",
         "kw_if:if name:a colon:: newline indent name:b newline "
         "error@16:indentation mixes tabs and spaces inconsistently"},
        {"if a:\n\tb\n        c\n",
         "kw_if:if name:a colon:: newline indent name:b newline "
         "error@9:indentation mixes tabs and spaces inconsistently"},
    });
}

// Tries each limit at its last allowed depth and one past it, so a limit that is off by one in
// either direction fails. The final check puts a bracket nest that passes on its own inside a
// field, where it must fail because the open field uses up part of the same allowance.
TEST(Tokenizer, DepthLimits) {
    // Depth 2 gives `(())`. All opening brackets come first, so the bracket at offset n is the one
    // that raises the depth to n + 1.
    const auto brackets = [](std::size_t depth) {
        return std::string(depth, '(') + std::string(depth, ')');
    };
    EXPECT_EQ(render_tokens(brackets(kMaxBracketDepth)).find("error"), std::string::npos);
    // With 200 brackets allowed, the one too many is the 201st, which stands at offset 200.
    EXPECT_NE(render_tokens(brackets(kMaxBracketDepth + 1))
                  .find("error@200:too many nested brackets (at most 200)"),
              std::string::npos);

    // Each header is indented one space more than the one before, and the body one more again.
    // Depth 2 gives lines at columns 0, 1 and 2, which makes two indents, so the depth equals the
    // number of indent tokens.
    const auto blocks = [](std::size_t depth) {
        std::string source;
        for (std::size_t i = 0; i < depth; ++i) {
            source += std::string(i, ' ') + "if x:\n";
        }
        return source + std::string(depth, ' ') + "pass\n";
    };
    EXPECT_EQ(render_tokens(blocks(kMaxIndentLevels)).find("error"), std::string::npos);
    EXPECT_NE(render_tokens(blocks(kMaxIndentLevels + 1)).find("too many levels of indentation"),
              std::string::npos);

    // Wraps from the inside out: `x` becomes `f'{x}'`, then `f'{f'{x}'}'`. The same quote can be
    // used at every level because a quote inside a field starts a new literal.
    const auto fstrings = [](std::size_t depth) {
        std::string source = "x";
        for (std::size_t i = 0; i < depth; ++i) {
            source = "f'{" + source + "}'";
        }
        return source;
    };
    EXPECT_EQ(render_tokens(fstrings(kMaxFStringNesting)).find("error"), std::string::npos);
    EXPECT_NE(render_tokens(fstrings(kMaxFStringNesting + 1)).find("too many nested f-strings"),
              std::string::npos);
    // Deep brackets inside fields count against the same limit.
    EXPECT_NE(render_tokens("f'{" + brackets(kMaxBracketDepth) + "}'").find("too many nested"),
              std::string::npos);
}

// Each source breaks off where the tokenizer still expects more, which is where an error range
// could run past the last byte. Code that cuts the reported range out of the source relies on
// start <= end <= size.
TEST(Tokenizer, ErrorRangesStayInsideTheSource) {
    for (const std::string_view source : {"0x", "0b", "1_", "1e", "'abc", "f'{", "a \\", "\\\n"}) {
        Tokenizer tokenizer(source);
        TokenKind kind = TokenKind::end_marker;
        // Stops at the end marker as well as at an error, because the stream repeats its last
        // token and a source that wrongly passed would otherwise loop forever.
        do {
            kind = tokenizer.next().kind;
        } while (kind != TokenKind::error && kind != TokenKind::end_marker);
        // ASSERT leaves the test here, since the range checks below mean something only after an
        // error.
        ASSERT_EQ(kind, TokenKind::error) << source;
        EXPECT_LE(tokenizer.error().start, tokenizer.error().end) << source;
        EXPECT_LE(tokenizer.error().end, source.size()) << source;
    }
}

// Token ranges are kept in 32 bits, so offsets in a larger source would not fit. The check has to
// come from the length alone, before the first byte is looked at.
TEST(Tokenizer, RefusesSourcesOf4GiBWithoutReadingThem) {
    const char byte = 'x';
    // The view claims 2^32 bytes but only one exists, so reading past the first would leave the
    // object. The shift needs a 64-bit size_t.
    Tokenizer tokenizer(std::string_view(&byte, std::size_t{1} << 32));
    EXPECT_EQ(tokenizer.next().kind, TokenKind::error);
    EXPECT_EQ(tokenizer.error().message, "the source is 4 GiB or larger");
}

// A reader may ask for more tokens after the last one, for instance when looking ahead, and must
// get the same final kind again rather than run past the source.
TEST(Tokenizer, StreamStaysAtItsEndOrError) {
    Tokenizer done("x");
    while (done.next().kind != TokenKind::end_marker) {
    }
    EXPECT_EQ(done.next().kind, TokenKind::end_marker);
    Tokenizer failed("$");
    EXPECT_EQ(failed.next().kind, TokenKind::error);
    EXPECT_EQ(failed.next().kind, TokenKind::error);
    EXPECT_TRUE(failed.failed());
}

// Every token as (kind, flags, start, end), read one by one to the end marker or the error token.
using TokenRow = std::tuple<TokenKind, TokenFlags, std::uint32_t, std::uint32_t>;

// Turns a token into a tuple, which brings the comparison that EXPECT_EQ needs and includes the
// flags and offsets that render_tokens leaves out.
TokenRow row(const Token& token) {
    return {token.kind, token.flags, token.start, token.end};
}

// Reads at most limit tokens and leaves the tokenizer where it stopped, so the caller can go on
// with read_all. With the default limit it runs to the final token.
std::vector<TokenRow> rows_one_by_one(Tokenizer& tokenizer, std::size_t limit = SIZE_MAX) {
    std::vector<TokenRow> rows;
    while (rows.size() < limit) {
        const Token token = tokenizer.next();
        rows.push_back(row(token));
        // The final token is kept in the rows. Without this break the loop would go on adding it,
        // because next repeats it for as long as it is asked.
        if (token.kind == TokenKind::end_marker || token.kind == TokenKind::error) {
            break;
        }
    }
    return rows;
}

// Sources whose steps give several tokens at once (dedents, the end of a field, the end of the
// source) or fail after giving some (a bad dedent, an unclosed f-string or bracket); line starts
// of every sort (blank and comment lines, tabs, form feeds, continuations, indentation matching
// no block, the deepest nesting and one more); sources long enough to grow the token buffer.
std::vector<std::pair<std::uint32_t, std::uint32_t>> comment_ranges(const Tokenizer& tokenizer) {
    // Comments are not part of the token stream; the tokenizer collects them on the side while it
    // reads. The list is therefore complete only once the stream has been read to its end.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    for (const CommentToken& comment : tokenizer.comments()) {
        ranges.emplace_back(comment.start, comment.end);
    }
    return ranges;
}

// Builds the inputs shared by the read_all test and the padding test. Sources with a null byte are
// given with an explicit length, which must count that byte: `x = 3` and the zero make 6. Without
// it the string would end before the zero and the case would test something else.
std::vector<std::string> read_all_sources() {
    std::vector<std::string> sources = {
        "x", "", "if a:\n    if b:\n        c\nd # end\n", "if a:\n    b\n  c\n",
        "f'{a!r:>{w}} {b=}' t'{x}'\n", "f'{a\n", "(1,\n 2", "x = 1 $ 2\n",
        "\xEF\xBB\xBFif x:\n\tpass\n", "def f():\n    return f'''{\n1}'''\n",
        "if a:\n  if b:\n    if c:\n      d\ne\n", "if a:\n    b\n\n    # c\n    d\n  \n  e\n",
        "if a:\n    b\n   c\n", "if a:\n\tb\n        c\n", "if a:\n        b\n\tc\n",
        "if a:\n b\n\tc\n", "x = [\n  1,\n    2]\ny\n", "if a:\n  b\r\n  c\rd\n",
        "if a:\n  b\n  \\\n  c\n", "if a:\n  b\n  \\\n", std::string("if a:\n  b\n  \0", 13),
        "if a:\n  b\n   ", "if a:\n b\n\f c\n", "if a:\n  b\n  \xC3\xA9 = 1\n  \xFF\n",
        "x\n  y\n", "if a:\n  b\n    c\n", "a = (1 +\n2)\n  # c\nb\n", "a\n\n\n",
        "x = 0, 00, 123+4, f(9)[0]\n", "1if x else 2\n", "0x1f 1_0 1.5 1e3 1j 2.\n", "x = 07\n",
        "x = 1\xC3\xA9\n", "12'a'\n", "x = 12", std::string("x = 3\0", 6),
        // Blank and comment lines between two lines of code, before each kind of line start.
        "if a:\n  b\n\n  # c\n\n    # d\nx\n", "if a:\n  b\n  \n# c\n  c\n",
        "if a:\n\n# c\n  b\n", "if a:\n  b\n# c \xC3\xA9\n  c\n", "if a:\n  b\n# c\r\n  c\n",
        "if a:\n  b\n# c\n\tc\n", "if a:\n    b\n# c\n  c\n", "if a:\n  b\n# c\n# d",
        "if a:\n  b\n  # c\n\n  ", std::string("if a:\n  b\n# c\0\n  c\n", 19),
        "if a:\n  b\n# c\n  \\\n  c\n"};
    // For a depth of 3 the headers start at columns 0, 1 and 2 and `b` at 3, and `c` then returns
    // to column 0, so a single line start has to give three dedents at once.
    for (const int depth : {99, 100}) {
        std::string nested;
        for (int level = 0; level < depth; ++level) {
            nested += std::string(static_cast<std::size_t>(level), ' ') + "if a:\n";
        }
        nested += std::string(static_cast<std::size_t>(depth), ' ') + "b\nc\n";
        sources.push_back(nested);
    }
    // One source is a single long line and the other has many short ones. The first puts 6000
    // tokens inside one bracket, the second gives four tokens per line, 12000 in all, with each
    // line starting at the same indentation.
    std::string wide = "x = (";
    std::string tall = "if a:\n";
    for (int i = 0; i < 3000; ++i) {
        wide += "a,";
        tall += " b;c\n";
    }
    sources.push_back(wide + ")\n");
    sources.push_back(tall + "d\n");
    return sources;
}

// Takes next as the reference and requires read_all to give the same tokens, failure state and
// comments, whether it starts fresh or takes over part way. In the third source the 13th and 14th
// tokens are two dedents of one line start, so a switch after 13 checks that the dedent still owed
// is not lost or given twice.
TEST(Tokenizer, ReadAllGivesTheTokensOfNext) {
    for (const std::string& source : read_all_sources()) {
        Tokenizer stepwise(source);
        const std::vector<TokenRow> expected = rows_one_by_one(stepwise);
        Tokenizer whole(source);
        std::vector<TokenRow> got;
        for (const Token& token : whole.read_all()) {
            got.push_back(row(token));
        }
        EXPECT_EQ(got, expected) << source;
        EXPECT_EQ(whole.failed(), stepwise.failed()) << source;
        EXPECT_EQ(comment_ranges(whole), comment_ranges(stepwise)) << source;
        // Read partly one by one, then the rest in one go.
        for (std::size_t first = 1; first < std::min<std::size_t>(expected.size(), 120); ++first) {
            // The switch point stays below the number of tokens, so at least the final token is
            // left for read_all. The cap of 120 bounds the work, because each switch point reads
            // the whole source again and the longest source has over 12000 tokens.
            Tokenizer mixed(source);
            std::vector<TokenRow> rows = rows_one_by_one(mixed, first);
            for (const Token& token : mixed.read_all()) {
                rows.push_back(row(token));
            }
            EXPECT_EQ(rows, expected) << source << " after " << first;
        }
    }
}

// The parser hands the tokenizer a copy of the source followed by zero bytes, and the plain-code
// loop then reads on without checking where the source ends: the tokens, comments and error must
// be those of the source alone, above all where a token ends the source.
TEST(Tokenizer, PaddedSourceGivesTheTokensOfTheSourceAlone) {
    std::vector<std::string> sources = read_all_sources();
    for (const std::string_view tail :
         {"abc", "return", "if", "async", "a.b", "x...", "1.", "12", "0", "a ==", "a **", "x = 'ab'",
          "x = 'ab", "f(", "a)", "\\", "x # c", "a\n", "a\n  b", "  ", "\xC3\xA9", "\xC3",
          // Keywords of two to eight bytes, and names that a keyword starts or that start one.
          "i if ifs is not nota in and or lambda lambdas del None Nonex True False Falsey",
          "continue continues continue_ nonlocal nonlocals nonlocal1 assert yield_ await x"}) {
        // Each tail is tried after another line and also on its own, so the same bytes end the
        // source once at a later line and once starting from offset 0.
        sources.push_back(std::string("y = 1\n") + std::string(tail));
        sources.push_back(std::string(tail));
    }
    for (const std::string& source : sources) {
        Tokenizer plain(source);
        std::vector<TokenRow> expected;
        for (const Token& token : plain.read_all()) {
            expected.push_back(row(token));
        }
        std::string padded = source + std::string(detail::kSourcePadding, '\0');
        // The view ends before the padding, so the state knows the true length. That is what
        // separates a null byte in the source, which is an error, from the zeros behind it, which
        // are not: `x = 3` followed by its own zero must still fail. The state reads from the
        // padded string, which has to outlive it.
        detail::TokenizerState state(std::string_view(padded.data(), source.size()),
                                     detail::SourcePadding::padded);
        const detail::TokenBuffer tokens = state.read_all();
        std::vector<TokenRow> got;
        for (const Token& token : tokens) {
            got.push_back(row(token));
        }
        EXPECT_EQ(got, expected) << source;
        // Rows carry no message, so two different errors with the same range would look equal
        // without this check.
        EXPECT_EQ(state.error.message, plain.error().message) << source;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> padded_comments;
        for (const CommentToken& comment : state.comments) {
            padded_comments.emplace_back(comment.start, comment.end);
        }
        EXPECT_EQ(padded_comments, comment_ranges(plain)) << source;
    }
}

// The sixteen-byte name scans stop at every byte value the byte table does not call a name byte,
// wherever in a block it falls, in the bounded and the padded scan alike.
TEST(Tokenizer, NameScansEndAtEachByteThatEndsAName) {
    // Goes through all 256 byte values, zero included, since zero is also what stops the padded
    // scan at the end of a text.
    for (int value = 0; value < 256; ++value) {
        // The expectation comes from the byte table itself, so the test holds the block scans to
        // that table instead of to a second list of name bytes.
        const bool name_byte = detail::is_ascii_identifier_char(static_cast<unsigned char>(value));
        // Positions 1 to 15 lie in the first block of sixteen, and 16 to 19 in the next, so a stop
        // is also tested right at and after the block boundary.
        for (std::size_t at = 1; at < 20; ++at) {
            // Forty bytes are two whole blocks and eight bytes more, so a name that fills the text
            // also makes the bounded scan finish on a partial block.
            std::string text(40, 'a');
            text[at] = static_cast<char>(value);
            // A block read at offset 32 reaches offset 48, eight bytes past the text. The sixteen
            // zeros keep that read inside the string and end the name at 40.
            const std::string padded = text + std::string(16, '\0');
            const std::size_t expected = name_byte ? text.size() : at;
            EXPECT_EQ(detail::ascii_identifier_end(text, 0), expected) << value << " at " << at;
            EXPECT_EQ(detail::padded_ascii_identifier_end(padded.data(), 0), expected)
                << value << " at " << at;
        }
    }
}

// Offsets count bytes of the original source, including the byte-order mark, and ends are
// exclusive. So `a` starts at 3, CR LF is one newline token of two bytes, and the two-byte name
// covers 13 to 15.
TEST(Tokenizer, TokenRangesAreByteOffsets) {
    // The mark stands in a literal of its own because a hexadecimal escape takes as many digits as
    // follow, and the `a` would otherwise be read as part of the last one.
    const std::string_view source =
        "\xEF\xBB\xBF"
        "a\r\n  # c\r\n\xC3\xA9 = 'x'";
    Tokenizer tokenizer(source);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    for (Token token = tokenizer.next(); token.kind != TokenKind::end_marker;
         token = tokenizer.next()) {
        ranges.emplace_back(token.start, token.end);
    }
    // The last pair is the newline added for a line that the source does not end: it is empty and
    // lies at the source's size, 21.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
        {3, 4}, {4, 6}, {13, 15}, {16, 17}, {18, 21}, {21, 21}};
    EXPECT_EQ(ranges, expected);
    // The comment ends at 11, before its CR LF, and its line gives no token of its own.
    ASSERT_EQ(tokenizer.comments().size(), 1u);
    EXPECT_EQ(tokenizer.comments()[0].start, 8u);
    EXPECT_EQ(tokenizer.comments()[0].end, 11u);
}

// Comments must be collected in source order wherever they stand: on a line of their own, inside
// brackets, after code, inside an f-string field, and at the very end without a line break.
TEST(Tokenizer, CommentsEverywhere) {
    const std::string_view source =
        "# first\nx = (1,  # in brackets\n  2)  # after code\n    # alone\n"
        "f'{x # in a field\n}'\n# last";
    Tokenizer tokenizer(source);
    // Waits only for the end marker, so the source must be free of lexical errors; an error token
    // would repeat and the loop would not end. The field comment runs to the end of its line,
    // which is why the closing brace stands on the next one.
    while (tokenizer.next().kind != TokenKind::end_marker) {
    }
    std::vector<std::string_view> texts;
    for (const CommentToken& comment : tokenizer.comments()) {
        texts.push_back(source.substr(comment.start, comment.end - comment.start));
    }
    const std::vector<std::string_view> expected = {"# first", "# in brackets", "# after code",
                                                    "# alone", "# in a field",  "# last"};
    EXPECT_EQ(texts, expected);
}

}  // namespace
}  // namespace tovra::platform::python_syntax
