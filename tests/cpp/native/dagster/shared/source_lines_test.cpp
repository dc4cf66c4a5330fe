/*
 * Checks the functions that read decorators, function bodies, signatures and parameter names
 * straight from source text, without a parser. SourceLines splits the text and the others take it
 * with a line number, so tables of small Python sources fix their results. SignatureIndex and
 * FunctionSourceIndex answer the same questions from an index, and the last tests require them to
 * agree with the direct reading at every line, on chosen and on random sources.
 */
#include "native/dagster/shared/source_lines.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tovra::native::dagster::shared {
namespace {

using Names = std::vector<std::string_view>;
using Strings = std::vector<std::string>;

TEST(SourceLines, SplitsAtLineFeedsOnlyAndClampsLineNumbers) {
    const SourceLines lines("a\r\nb\rc\n");
    EXPECT_EQ(lines.count(), 3u);
    EXPECT_EQ(lines.line(0), "a\r");
    EXPECT_EQ(lines.line(1), "a\r");
    EXPECT_EQ(lines.bare_line(1), "a");
    EXPECT_EQ(lines.line(2), "b\rc");
    EXPECT_EQ(lines.line(3), "");
    EXPECT_FALSE(lines.contains(4));
    EXPECT_EQ(lines.line(4), "");
    EXPECT_EQ(lines.line(4294967295u), "");
}

// `line` is where the function stands, and `expected` lists the decorators above it, nearest
// first.
struct DecoratorCase {
    std::string_view name;
    std::string_view source;
    std::uint32_t line;
    Names expected;
};

// The walk goes up from the line above the function, skips blank lines and stops at the first
// other line that is not a decorator. In the call that spans lines, the line just above the def is
// ")", so nothing is found although an `@asset(` stands higher up.
TEST(Decorators, WalkUpwardOverDecoratorLines) {
    const DecoratorCase cases[] = {
        {"nearest first, dotted and called", "@dg.asset(group_name=G)\n@definitions\ndef f(): pass\n",
         3, {"definitions", "asset"}},
        {"blank lines are skipped", "@asset\n\n   \ndef f(): pass\n", 4, {"asset"}},
        {"a call spanning lines ends the walk", "@asset(\n    name='x',\n)\ndef f(): pass\n", 4,
         {}},
        {"a comment between decorators ends the walk", "@a\n# note\n@b\ndef f(): pass\n", 4,
         {"b"}},
        {"a statement above ends the walk", "x = 1\n@a\ndef f(): pass\n", 3, {"a"}},
        {"indented method", "class C:\n    @property\n    def f(self): pass\n", 3, {"property"}},
        {"CRLF line ends", "@asset\r\n@ops.job\r\ndef f():\r\n    pass\r\n", 3, {"job", "asset"}},
        {"Unicode white space is trimmed", "\u3000@asset\u2003\ndef f(): pass\n", 2, {"asset"}},
        {"U+001C is no white space", "\x1c@asset\ndef f(): pass\n", 2, {}},
        {"line 0 reads as line 1", "@a\ndef f(): pass\n", 0, {}},
        {"first line", "def f(): pass\n", 1, {}},
        {"a line past the end starts from the last line", "@a\n@b\n", 99, {"b", "a"}},
        {"dots inside the call's arguments", "@asset(deps=[x.y])\ndef f(): pass\n", 2,
         {"asset"}},
    };
    for (const auto& c : cases) {
        const SourceLines lines(c.source);
        EXPECT_EQ(decorators(lines, c.line), c.expected) << c.name;
    }
}

TEST(Decorators, HasDecoratorComparesShortNamesExactly) {
    const SourceLines lines("@dg.multi_asset(outs={})\n@cache\ndef f(): pass\n");
    constexpr std::string_view assets[] = {"asset", "dbt_assets", "multi_asset"};
    constexpr std::string_view other[] = {"Asset", "multi"};
    EXPECT_TRUE(has_decorator(lines, 3, assets));
    EXPECT_FALSE(has_decorator(lines, 3, other));
    EXPECT_FALSE(has_decorator(lines, 1, assets));
}

// Shared by the function and signature tests; `expected` is the exact text, including kept
// carriage returns and blank lines.
struct SourceCase {
    std::string_view name;
    std::string_view source;
    std::uint32_t line;
    std::string_view expected;
};

// The body ends before the first non-blank line that is not indented deeper than the def. In the
// last case the def has two bytes of indentation, so the line with three bytes belongs to it and
// the line with a single tab ends it.
TEST(FunctionSource, BodyIsEveryBlankOrMoreIndentedLine) {
    const SourceCase cases[] = {
        {"body with a blank line", "def f():\n    x = 1\n\n    return x\ny = 2\n", 1,
         "def f():\n    x = 1\n\n    return x"},
        {"trailing blank lines belong to the body", "def f():\n    pass\n\n\ndef g(): pass\n", 1,
         "def f():\n    pass\n\n"},
        {"nested method", "class C:\n    def m(self):\n        pass\n    def n(self): pass\n", 2,
         "    def m(self):\n        pass"},
        {"a wrapped signature's closing line ends it", "def f(\n    a,\n):\n    pass\n", 1,
         "def f(\n    a,"},
        {"CRLF lines keep their carriage return", "def f():\r\n    pass\r\nx = 1\r\n", 1,
         "def f():\r\n    pass\r"},
        {"decorator lines are not part of it", "@a\ndef f():\n    pass\n", 2,
         "def f():\n    pass\n"},
        {"line 0 reads as line 1", "def f():\n    pass\nx = 1\n", 0, "def f():\n    pass"},
        {"a line past the end is empty", "def f(): pass\n", 3, ""},
        {"to the end of the source", "def f():\n    pass", 1, "def f():\n    pass"},
        // Leading white space is measured in bytes: U+3000 is three bytes, a tab one.
        {"indentation in bytes", "  def f():\n\u3000x\n\ty\n", 1, "  def f():\n\u3000x"},
    };
    for (const auto& c : cases) {
        const SourceLines lines(c.source);
        EXPECT_EQ(function_source(lines, c.line), c.expected) << c.name;
    }
}

// Lines are trimmed and joined with no separator, so "def f(a," and "b) -> int:" become "def
// f(a,b) -> int:". Reading stops at a line that ends in a colon once the brackets are closed, or
// at the end of the source.
TEST(SignatureSource, JoinsTrimmedLinesUntilTheClosingColon) {
    const SourceCase cases[] = {
        {"one line", "def f(a, b) -> int:\n    pass\n", 1, "def f(a, b) -> int:"},
        {"wrapped", "def f(a,\n      b) -> int:\n    pass\n", 1, "def f(a,b) -> int:"},
        {"brackets in annotations", "def f(\n    a: dict[str, int],\n) -> X:\n    pass\n", 1,
         "def f(a: dict[str, int],) -> X:"},
        {"a colon inside the brackets goes on", "def f(a=lambda: 1,\n      b=2):\n", 1,
         "def f(a=lambda: 1,b=2):"},
        {"blank lines add nothing", "def f(a,\n\n      b):\n", 1, "def f(a,b):"},
        {"CRLF", "def f(a,\r\n      b):\r\n    pass\r\n", 1, "def f(a,b):"},
        {"unclosed to the end", "def f(a\n", 1, "def f(a"},
        {"a line past the end is empty", "def f(): pass\n", 5, ""},
    };
    for (const auto& c : cases) {
        const SourceLines lines(c.source);
        EXPECT_EQ(signature_source(lines, c.line), c.expected) << c.name;
    }
}

struct ParameterCase {
    std::string_view source;
    Strings expected;
};

// An empty parameter list gives one empty name, not an empty list. A star ends the reading, so
// keyword-only names are dropped, and self, cls and "/" are skipped. Splitting at the comma in
// `dict[str, int]` yields "context" and then "int]".
TEST(PositionalParameterNames, ReadFromTheSignatureText) {
    const ParameterCase cases[] = {
        {"def build(context: AssetExecutionContext, limit=3) -> MaterializeResult:\n",
         {"context", "limit"}},
        {"def build(context):\n", {"context"}},
        {"def build():\n", {""}},
        {"def m(self, a, /, b, *, c):\n", {"a", "b"}},
        {"def m(cls, *args, **kwargs):\n", {}},
        {"def orders(*, context):\n", {}},
        {"async def f(context : X = None):\n", {"context"}},
        // A wrapped signature's closing "):" is one more piece, with an empty name.
        {"def f(\r\n    context,\r\n    config,\r\n):\r\n", {"context", "config", ""}},
        {"x = 1\n", {}},
        // Commas inside annotations split the piece: the text is read, not parsed.
        {"def f(context: dict[str, int]):\n", {"context", "int]"}},
    };
    for (const auto& c : cases) {
        const SourceLines lines(c.source);
        EXPECT_EQ(positional_parameter_names(lines, 1), c.expected) << c.source;
    }
    const SourceLines lines("def f(a):\n");
    EXPECT_EQ(positional_parameter_names(lines, 7), Strings{});
}


// The signature index must answer exactly what the line-by-line reading gives, for every line.
void expect_index_matches_reading(std::string_view source) {
    const SourceLines lines(source);
    SignatureIndex index(lines);
    const FunctionSourceIndex functions(lines);
    constexpr std::string_view kNeedles[] = {"Never", "Iterator[", ")(", "x"};
    // The needles are searched once in the joined text, and the start offsets are then reused for
    // the span of each line.
    std::vector<std::vector<std::size_t>> starts;
    for (const std::string_view needle : kNeedles) {
        starts.push_back(occurrences(index.joined(), needle));
    }
    // Runs from 0 to one past the last line, so both out-of-range ends are compared as well.
    for (std::uint32_t line = 0; line <= lines.count() + 1; ++line) {
        const std::string reading = signature_source(lines, line);
        ASSERT_EQ(index.text(line), reading) << "line " << line << " of\n" << source;
        // The needle's size goes in with its start offsets because a match may begin inside the
        // span and run past its end, which the line's own text would not contain.
        for (std::size_t n = 0; n < std::size(kNeedles); ++n) {
            EXPECT_EQ(occurs_within(starts[n], kNeedles[n].size(), index.span(line)),
                      reading.find(kNeedles[n]) != std::string::npos)
                << kNeedles[n] << " at line " << line << " of\n" << source;
        }
        ASSERT_EQ(functions.text(line), function_source(lines, line))
            << "line " << line << " of\n" << source;
        const Strings names = positional_parameter_names(lines, line);
        // A value is expected only for exactly one name. That name can be empty: `def f():` gives
        // an empty string, which differs from no value.
        const std::optional<std::string> sole =
            names.size() == 1 ? std::optional<std::string>(names.front()) : std::nullopt;
        const std::optional<std::string_view> indexed = index.sole_positional_parameter(line);
        EXPECT_EQ(indexed ? std::optional<std::string>(*indexed) : std::nullopt, sole)
            << "line " << line << " of\n" << source;
    }
}

TEST(SignatureIndex, AgreesWithTheLineReadingOnHostileSources) {
    // These sources put brackets inside string literals, close brackets that were never opened,
    // and split the three bytes of U+2000 across a line feed, so that joining the lines makes
    // white space neither line held. Literals are broken before "context" because a hex escape
    // would otherwise take in the "c".
    const std::string_view sources[] = {
        "",
        "\n",
        "def f(context):\n    pass\n",
        "def f(context='('):\n    pass\ndef g(context, x='('):\n    pass\n",
        "def f(a=')'):\n    pass\ndef g(b):\n    pass\n",
        "@asset(\n    name='x',\n)\ndef f(\r\n    context,\r\n):\r\n    return main(context)\r\n",
        "def f(context, self, cls, /, , *, a):\n",
        "def f\\\n(context):\n",
        "def f(context: dict[str, int]) -> Iterator[X]:\n",
        "def f(   context   ,   ):\n",
        "def f(\xc2\xa0" "context\xc2\xa0):\n",
        "def f(\xe2\n\x80\x80" "context, x):\n",
        "def f((((:\n  ]]]:\n  ):\n  ):\ndef g(context):\n",
        "def f(context='(', self):\n  pass\ndef g(x='(', cls):\n  pass\ndef h(context):\n",
        "def f(x = 1, context):\n    y = [\n  ]:\n",
        ")))):\ndef f(context)\n:\n",
        "def main() -> Never:\n    def helper(): pass\n",
        "\fdef main():\n\f\fdef main():\n\f\f    x\n\n\fy\n",
        "def f():\n\n    a\n  b\n\n\n    c\nd\n   \n",
        "  def f():\n\r\n  \xc2\xa0x\n\xc2\xa0 y\n",
    };
    for (const std::string_view source : sources) {
        expect_index_matches_reading(source);
    }
}

TEST(SignatureIndex, AgreesWithTheLineReadingOnRandomSources) {
    // Pieces that move the reading: brackets, colons, commas, stars, names, white space of
    // both kinds, line ends and broken UTF-8.
    constexpr std::string_view kPieces[] = {
        "(",     ")",    "[",       "]",     ":",   ",",     "*",    "=",       "/",
        " ",     "\t",   "\r",      "\n",    "\n",  "\n    ", "\n  ", "\f", "def f", "self",   "cls",
        "context", "'('", "@asset", "Never", "Iterator[", "x", "\xc2\xa0", "\xe2\x80", "\x80",
    };
    std::mt19937 random(20261216);
    // The bounds are inclusive, hence the minus one. Each entry is equally likely, so the line
    // feed, listed twice, is drawn twice as often.
    std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 3000; ++round) {
        std::string source;
        for (int count = length(random); count > 0; --count) {
            source += kPieces[piece(random)];
        }
        expect_index_matches_reading(source);
        // A failed ASSERT leaves only the helper, not this test, so the loop has to stop itself or
        // later rounds would bury the first failing source.
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

}  // namespace
}  // namespace tovra::native::dagster::shared
