// Strict parsing: one failure, the earliest of all syntax and unsupported-syntax errors, located
// by line and byte column; in module and in expression mode.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "facts/parsing/detail/failures.hpp"
#include "facts/parsing/parse_strict.hpp"
#include "facts/syntax/breadth.hpp"
#include "facts/syntax/nodes.hpp"
#include "facts/syntax/spans.hpp"
#include "platform/python_syntax/version_requirements.hpp"

namespace tovra::facts::parsing {
namespace {

namespace ps = platform::python_syntax;
using ps::VersionedSyntax;

// Expected texts come from the platform's own function, so these tests pin which construct and
// target version are named and not the wording.
std::string message_for(VersionedSyntax syntax, std::uint8_t minor) {
    return ps::unsupported_message(syntax, {3, minor});
}

// Empty when the source parses, so a test can tell acceptance from failure without touching the
// error of a successful result.
std::optional<ParseFailure> failure_of(std::string_view source, std::uint8_t minor) {
    const auto parsed = parse_strict(source, 3, minor);
    if (parsed) {
        return std::nullopt;
    }
    return parsed.error();
}

TEST(ParseStrict, EmptySourceIsAnEmptyModule) {
    // From 0 to 255, the limits of the minor version's type; with no constructs in the source,
    // none of them may matter.
    for (const std::uint8_t minor : {0, 8, 13, 255}) {
        const auto parsed = parse_strict("", 3, minor);
        ASSERT_TRUE(parsed.ok());
        EXPECT_TRUE(parsed.value().module().body.empty());
    }
}

// Lines count from 1 and columns from 0, in bytes. The two views refer to string literals and so
// never dangle.
struct FailureCase {
    std::string_view name;
    std::string_view source;
    std::uint8_t minor;
    std::uint32_t line;
    std::uint32_t column;
    // Owns its text, unlike the views above, because message_for returns a temporary.
    std::string message;  // empty: a syntax error, whatever its text
};

TEST(ParseStrict, ReportsTheEarliestFailure) {
    const FailureCase cases[] = {
        {"construct newer than the target", "x = 1\nif a:\n    match b:\n        case 1: pass\n", 9,
         3, 4, message_for(VersionedSyntax::match_statement, 9)},
        {"syntax error before an unsupported construct", "x = $\nmatch y:\n    case 1: pass\n", 9,
         1, 4, ""},
        {"unsupported construct before a syntax error", "match y:\n    case 1: pass\nx = $\n", 9, 1,
         0, message_for(VersionedSyntax::match_statement, 9)},
        {"syntax error inside an unsupported construct", "def f[T](: pass\n", 11, 1, 5,
         message_for(VersionedSyntax::type_parameter_list, 11)},
        {"two constructs at one offset: the smaller message", "{x := 1}\n", 7, 1, 1,
         message_for(VersionedSyntax::assignment_expression, 7)},
        {"syntax error and construct at one offset: the smaller message",
         "try:\n    pass\nexcept A, B as e:\n    pass\n", 13, 3, 7,
         "exception types before 'as' need parentheses around them"},
        {"end of input after a final line feed", "if x:\n", 13, 2, 0, ""},
        {"end of input without a final line feed", "if x:", 13, 1, 5, ""},
        {"carriage return and line feed", "x = 1\r\ny = (\r\n", 13, 2, 4, ""},
        {"carriage returns alone break no line", "x = 1\ry = 2\r(z := 1)\r", 7, 1, 13,
         message_for(VersionedSyntax::assignment_expression, 7)},
        {"columns count bytes", "s = '\xc3\xa9' + (x := 1)\n", 7, 1, 12,
         message_for(VersionedSyntax::assignment_expression, 7)},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure = failure_of(c.source, c.minor);
        // Fatal, because the failure is dereferenced right after.
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->line, c.line);
        EXPECT_EQ(failure->column, c.column);
        if (!c.message.empty()) {
            EXPECT_EQ(failure->message, c.message);
        } else {
            // The exact text of a syntax error is left open; it only has to lack the phrase that
            // would mark it as a version message.
            EXPECT_EQ(failure->message.find("require Python"), std::string::npos)
                << failure->message;
        }
    }
}

TEST(ParseStrict, ExpressionMode) {
    EXPECT_TRUE(parse_expression_strict("(x := 1)", 3, 8).ok());
    const auto refused = parse_expression_strict("\n[1,\n  (x := 1)]", 3, 7);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              (ParseFailure{message_for(VersionedSyntax::assignment_expression, 7), 3, 3}));
    // The unclosed parenthesis at column 9 is an error too, but the template string starts at
    // column 0 and wins.
    const auto later = parse_expression_strict("t'{x}' + (", 3, 13);
    ASSERT_FALSE(later.ok());
    EXPECT_EQ(later.error(),
              (ParseFailure{message_for(VersionedSyntax::template_string, 13), 1, 0}));
    // Refused even for a recent target: empty input, forms that need parentheses or an enclosing
    // construct, and leading spaces.
    for (const std::string_view refused_everywhere : {"", "x := 1", "yield x", "*a", "  x"}) {
        SCOPED_TRACE(refused_everywhere);
        EXPECT_FALSE(parse_expression_strict(refused_everywhere, 3, 14).ok());
    }
    // A comment line before the expression and a line feed after it are accepted.
    const auto parsed = parse_expression_strict("# note\na if b else c\n", 3, 14);
    ASSERT_TRUE(parsed.ok());
    EXPECT_NE(parsed.value().expression(), nullptr);
}

TEST(ParseStrict, TheTreeDoesNotDependOnTheTarget) {
    // Packs syntax from many Python versions into one source, so that a parser which changed its
    // tree for an older target would be caught.
    const std::string_view source =
        "@a[0]\ndef f[T = int](a, /, *args: *Ts):\n    return 1, *a\n"
        "with (a as b, c): pass\nmatch x:\n    case {'k': [1, *r]}: pass\n"
        "print(f'{x=}', t'{y!r}', {z := 1}, w[*v])\n"
        "try:\n    pass\nexcept* A, B:\n    pass\n";
    // Describes a tree as one line per node, breadth first, with its kind and byte range. Names
    // and literal values are not compared directly.
    const auto shape = [&](std::uint8_t minor) {
        const ps::ParsedModule parsed = ps::parse_module(source, {3, minor});
        // Constructs too new for the target must not turn into syntax errors, even at minor
        // version 0; they are reported separately.
        EXPECT_TRUE(parsed.syntax_errors().empty());
        std::vector<std::string> out;
        for (const auto& node :
             syntax::breadth_first_from(syntax::ShapeNode(parsed.module()))) {
            std::string line(syntax::kind_name(node));
            // Nodes without a range are listed by kind alone.
            if (const auto range = syntax::node_range(node)) {
                line += " " + std::to_string(range->start) + "-" + std::to_string(range->end);
            }
            out.push_back(std::move(line));
        }
        return out;
    };
    const auto newest = shape(14);
    // Guards against the comparisons below passing on nearly empty trees.
    EXPECT_GT(newest.size(), 50u);
    EXPECT_EQ(shape(7), newest);
    EXPECT_EQ(shape(0), newest);
}

// ---- the ordering of candidates
// ------------------------------------------------------------------

ps::SyntaxError error_at(std::uint32_t offset, std::string message) {
    // One byte wide; the expected results below depend only on the start.
    return ps::SyntaxError{{offset, offset + 1}, std::move(message)};
}

TEST(EarliestFailure, OrdersByOffsetThenMessageBytes) {
    const std::string source = "ab\ncd\n";
    // Takes both lists by value so that they can be written inline and stay alive during the call.
    const auto earliest = [&](std::vector<ps::SyntaxError> syntax_errors,
                              std::vector<ps::SyntaxError> unsupported) {
        return detail::earliest_failure(source, syntax_errors, unsupported);
    };
    EXPECT_EQ(earliest({}, {}), std::nullopt);
    // The smaller offset, whichever its kind.
    EXPECT_EQ(earliest({error_at(4, "syntax")}, {error_at(1, "version")}),
              (ParseFailure{"version", 1, 1}));
    // Offset 3 is the first byte after a line feed, so the column starts again at 0.
    EXPECT_EQ(earliest({error_at(3, "syntax")}, {error_at(4, "version")}),
              (ParseFailure{"syntax", 2, 0}));
    // At one offset: bytewise, upper case before lower case, a prefix first, a high byte last.
    EXPECT_EQ(earliest({error_at(2, "b"), error_at(2, "a")}, {error_at(2, "B")}),
              (ParseFailure{"B", 1, 2}));
    EXPECT_EQ(earliest({error_at(2, "ab")}, {error_at(2, "a")}), (ParseFailure{"a", 1, 2}));
    // Bytes have to compare as unsigned: 0xC3 is above the 0x7A of z, but as a signed char it
    // would be negative and sort first.
    EXPECT_EQ(earliest({error_at(2, "\xc3\xa9")}, {error_at(2, "z")}), (ParseFailure{"z", 1, 2}));
    // Equal candidates: the first listed (syntax errors come first).
    EXPECT_EQ(earliest({error_at(0, "same")}, {error_at(0, "same")}), (ParseFailure{"same", 1, 0}));
    // Past the end counts as the end: the line after the last line feed.
    EXPECT_EQ(earliest({error_at(1000, "end")}, {}), (ParseFailure{"end", 3, 0}));
}

}  // namespace
}  // namespace tovra::facts::parsing
