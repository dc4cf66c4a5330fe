#include "native/dagster/shared/source_lines.hpp"

#include <gtest/gtest.h>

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

struct DecoratorCase {
    std::string_view name;
    std::string_view source;
    std::uint32_t line;
    Names expected;
};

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

struct SourceCase {
    std::string_view name;
    std::string_view source;
    std::uint32_t line;
    std::string_view expected;
};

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

}  // namespace
}  // namespace tovra::native::dagster::shared
