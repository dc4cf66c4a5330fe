/*
 * Parses short Python expressions and checks the row that qualified_reference builds from each
 * one. The table test goes through reference_of, which parses, extracts and flattens the row into
 * one line of text. The other two tests read the row's fields directly: one on a very long chain,
 * one with the source passed in, to see where the dotted name is stored. Each keeps the parse and
 * the ReferenceTexts alive while it reads the row, whose dotted name can be a view of the source.
 */
#include "facts/common/qualified_reference.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facts/parsing/parse_strict.hpp"

namespace tovra::facts::common {
namespace {

// An absent name becomes "-", which no Python identifier can be, so it stays distinct from an
// empty one.
std::string optional_text(const std::optional<std::string_view>& text) {
    return std::string(text.value_or("-"));
}

// A reference in one line: kind, dotted name, terminal name, receiver name, parts.
std::string describe(const QualifiedReferenceRow& row) {
    std::string parts;
    for (const std::string_view part : row.parts) {
        parts += (parts.empty() ? "" : ".") + std::string(part);
    }
    return std::string(row.kind) + " " + optional_text(row.dotted_name) + " " +
           optional_text(row.terminal_name) + " " + optional_text(row.receiver_name) + " [" +
           parts + "]";
}

// Returns an owned string because the parse and the texts end with this call. EXPECT_TRUE does not
// stop on a failed parse, so the return checks again before it reads the value.
std::string reference_of(const std::string& expression) {
    const auto parsed = parsing::parse_expression_strict(expression, 3, 13);
    EXPECT_TRUE(parsed.ok()) << expression;
    ReferenceTexts texts;
    return parsed.ok() ? describe(qualified_reference(*parsed.value().expression(), texts)) : "";
}

TEST(QualifiedReference, HowEachShapeIsDescribed) {
    const std::pair<const char*, const char*> cases[] = {
        {"x", "name x x - [x]"},
        {"super", "name super super - [super]"},
        {"os.path.join", "attribute os.path.join join path [os.path.join]"},
        {"self.y", "attribute self.y y self [self.y]"},
        {"self.x.y", "attribute self.x.y y x [self.x.y]"},
        // A chain that starts from something other than a name keeps what stands above it.
        {"f().a", "attribute a a - []"},
        {"super().run", "attribute run run - []"},
        {"x[0].a", "attribute a a x [x.a]"},
        {"a[0].b.c", "attribute b.c c b [a.b.c]"},
        {"f().a.b", "attribute a.b b a []"},
        {"'s'.join", "attribute join join - []"},
        // Subscripts have no dotted name; their terminal name is read through them.
        {"handlers[0]", "subscript - handlers - [handlers]"},
        {"a.b[0][1]", "subscript - b - [a.b]"},
        {"f()[0]", "subscript - - - []"},
        {"f()", "other - - - []"},
        {"(a, b)", "other - - - []"},
        {"(lambda: 0)", "other - - - []"},
        {"1", "other - - - []"},
    };
    for (const auto& [expression, expected] : cases) {
        EXPECT_EQ(reference_of(expression), expected) << expression;
    }
}

TEST(QualifiedReference, LongChainsAreReadInLoops) {
    std::string chain = "a";
    // Of the 30000 links, every third is a subscript, from i = 0 to i = 29997, which leaves 20000
    // times ".b". After the last subscript come two ".b" and then the ".c" added below.
    for (int i = 0; i < 30000; ++i) {
        chain += i % 3 == 0 ? "[0]" : ".b";
    }
    const auto parsed = parsing::parse_expression_strict(chain + ".c", 3, 13);
    ASSERT_TRUE(parsed.ok());
    ReferenceTexts texts;
    const QualifiedReferenceRow row = qualified_reference(*parsed.value().expression(), texts);
    EXPECT_EQ(row.kind, "attribute");
    EXPECT_EQ(row.terminal_name, "c");
    EXPECT_EQ(row.receiver_name, "b");
    // Subscripts add no part: "a", 20000 times "b", and "c".
    EXPECT_EQ(row.parts.size(), 20002u);
    // The dotted name keeps what stands above the last subscript.
    EXPECT_EQ(row.dotted_name, "b.b.c");
}

// With the source given, a dotted name written without spaces is a view of the source; any
// other is written out, the same text either way.
TEST(QualifiedReference, DottedNamesReadFromTheSourceWhereTheyStand) {
    struct Case {
        const char* expression;
        const char* dotted;
        const char* receiver;
        // Whether the dotted name must point into the source rather than at text written out
        // elsewhere.
        bool in_source;
    };
    const Case cases[] = {
        {"self.y", "self.y", "self", true},
        {"self . y", "self.y", "self", false},
        {"(self\n.y)", "self.y", "self", false},
        {"self.x.y", "self.x.y", "x", true},
        {"self.x .y", "self.x.y", "x", false},
        {"x[0].self.y", "self.y", "self", true},
    };
    for (const Case& test : cases) {
        const auto parsed = parsing::parse_expression_strict(test.expression, 3, 13);
        ASSERT_TRUE(parsed.ok()) << test.expression;
        // Taken from the parse, not from test.expression, so that the address check below runs
        // against the same text that qualified_reference was given.
        const std::string_view source = parsed.value().source();
        ReferenceTexts texts;
        const QualifiedReferenceRow row =
            qualified_reference(*parsed.value().expression(), texts, source);
        ASSERT_TRUE(row.dotted_name.has_value()) << test.expression;
        EXPECT_EQ(*row.dotted_name, test.dotted) << test.expression;
        // Equal text cannot tell a view from a copy, so the address decides: it must lie from the
        // start of the source up to, but not including, its end.
        const bool viewed = row.dotted_name->data() >= source.data() &&
                            row.dotted_name->data() < source.data() + source.size();
        EXPECT_EQ(viewed, test.in_source) << test.expression;
        EXPECT_EQ(row.terminal_name, "y") << test.expression;
        EXPECT_EQ(row.receiver_name, test.receiver) << test.expression;
    }
}

}  // namespace
}  // namespace tovra::facts::common
