#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/python_syntax/tokenizer.hpp"

namespace tovra::platform::python_syntax {
namespace {

using Rule = LegacyFStringRule;

// (rule, f-string start, offset) of every construct that Pythons before 3.12 refuse.
std::vector<std::tuple<Rule, std::uint32_t, std::uint32_t>> breaks(std::string_view source) {
    Tokenizer tokenizer(source);
    for (Token token = tokenizer.next(); token.kind != TokenKind::end_marker;
         token = tokenizer.next()) {
        EXPECT_NE(token.kind, TokenKind::error) << source << ": " << tokenizer.error().message;
        if (token.kind == TokenKind::error) {
            break;
        }
    }
    std::vector<std::tuple<Rule, std::uint32_t, std::uint32_t>> found;
    for (const LegacyFStringBreak& entry : tokenizer.legacy_fstring_breaks()) {
        found.emplace_back(entry.rule, entry.fstring_start, entry.offset);
    }
    return found;
}

TEST(LegacyFStrings, ConstructsThatOlderPythonsRefuse) {
    struct Case {
        std::string_view source;
        std::vector<std::tuple<Rule, std::uint32_t, std::uint32_t>> expected;
    };
    const std::vector<Case> cases = {
        // Valid before 3.12 as well.
        {"f'{x!r:>{w}} {\"a\"} {x:{y}}'", {}},
        {"f'''{'a'}''' f\"{'#'}\" f'{x:\\n}' f'{x:#x}'", {}},
        {"f'{f\"{x}\"}'", {}},
        {"f'''{x\n}'''", {}},
        // The enclosing quote inside a field.
        {"f'{'a'}'", {{Rule::quote_reused, 0, 3}}},
        {"f'''{'''a'''}'''", {{Rule::quote_reused, 0, 5}}},
        {"f'{f\"{'x'}\"}'", {{Rule::quote_reused, 0, 6}}},
        // A line break in a field of a single-quoted f-string.
        {"f'{1 +\n 2}'", {{Rule::line_break_in_single_quoted, 0, 6}}},
        {"f'{x:a\n}'", {{Rule::line_break_in_single_quoted, 0, 6}}},
        // A backslash anywhere in the expression part, nested strings included.
        {"f'{\"\\n\"}'", {{Rule::backslash_in_expression, 0, 4}}},
        {"f'{x \\\n}'", {{Rule::backslash_in_expression, 0, 5}}},
        {"f'{f\"{x:\\n}\"}'", {{Rule::backslash_in_expression, 0, 8}}},
        // A comment in a field.
        {"f'''{x # note\n}'''", {{Rule::comment_in_expression, 0, 7}}},
        // A field in the format spec of a field in a format spec.
        {"f'{x:{y:{z}}}'", {{Rule::nested_too_deeply, 0, 8}}},
        // t-strings are new in 3.14 as a whole.
        {"t'{'a'}'", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(breaks(c.source), c.expected) << c.source;
    }
}

}  // namespace
}  // namespace tovra::platform::python_syntax
