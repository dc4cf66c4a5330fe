/*
 * Checks the assignment and comparison rows that extract_rule_references finds in Python sources.
 * The result is a pair, assignments first and comparisons second, both breadth first; helpers
 * write each row as one line of text, which the tests compare with tables. Both kinds of row
 * describe their operands with the same reference type, so one describe overload serves them both.
 */
#include "facts/families/rule_reference/extract_rule_reference.hpp"

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facts/families/parsed_source.hpp"

namespace tovra::facts::families::rule_reference {
namespace {

// The rows view the texts of their parse: every parse is kept for the whole test run.
RuleReferenceRows references_of(std::string_view source) {
    // Growing a deque at its end does not move its elements, so rows of earlier calls keep
    // pointing at valid text.
    static std::deque<ParsedSource> kept;
    const ParsedSource& parsed = kept.emplace_back(source);
    return extract_rule_references(parsed.program);
}

// Gives kind:dotted:terminal:receiver:[parts], with a dash for each absent name, so `y.z` becomes
// attribute:y.z:z:y:[y.z]. A lone dash means that there is no reference at all, as for a literal
// or a call.
std::string describe(const std::optional<QualifiedReferenceRow>& row) {
    if (!row) {
        return "-";
    }
    std::string parts;
    for (const std::string_view part : row->parts) {
        parts += (parts.empty() ? "" : ".") + std::string(part);
    }
    return std::string(row->kind) + ":" + std::string(row->dotted_name.value_or("-")) + ":" +
           std::string(row->terminal_name.value_or("-")) + ":" +
           std::string(row->receiver_name.value_or("-")) + ":[" + parts + "]";
}

// The reference is null when no such definition surrounds the row, which shows as a dash.
std::string identity(const DefinitionRef& row) {
    return row ? std::string(row->name) + "@" + std::to_string(row->line) + ":" + std::to_string(row->column)
               : "-";
}

// An assignment in one line: position, names, value, class, function.
std::string describe(const AssignmentReferenceRow& row) {
    std::string names;
    for (const std::string_view name : row.target_names) {
        names += (names.empty() ? "" : ",") + std::string(name);
    }
    return std::to_string(row.line) + ":" + std::to_string(row.column) + " [" + names + "] " +
           describe(row.value_reference) + " " + identity(row.nearest_class) + " " +
           identity(row.nearest_function);
}

std::vector<std::string> assignments_of(std::string_view source) {
    std::vector<std::string> rows;
    for (const AssignmentReferenceRow& row : references_of(source).first) {
        rows.push_back(describe(row));
    }
    return rows;
}

std::vector<std::string> comparisons_of(std::string_view source) {
    std::vector<std::string> rows;
    // A chained comparison is one row with all its operands in order, so the text grows by one
    // description per operand.
    for (const ComparisonRow& row : references_of(source).second) {
        std::string text = std::to_string(row.line) + ":" + std::to_string(row.column);
        for (const auto& operand : row.operands) {
            text += " " + describe(operand);
        }
        rows.push_back(text);
    }
    return rows;
}

using Lines = std::vector<std::string>;

TEST(RuleReferences, Assignments) {
    // Only plain and annotated assignments count: of the seven statements in the second case just
    // `x: int` gives a row. A target that is no bare name adds nothing, but the row stays, so
    // `self.x: int = 1` has an empty name list. As a value, `data[0]` has no reference, while
    // `a[0].b` has one with receiver a.
    const std::pair<const char*, Lines> cases[] = {
        {"x = y\n", {"1:0 [x] name:y:y:-:[y] - -"}},
        {"x: int\nx += 1\n(y := 2)\nfor a in b: pass\nwith c as d: pass\nimport e\ndel x\n",
         {"1:0 [x] - - -"}},
        {"a = b = other.attr\n", {"1:0 [a,b] attribute:other.attr:attr:other:[other.attr] - -"}},
        {"x = data[0]\ny = f().x\nz = a[0].b\nw = 'text'\n",
         {"1:0 [x] - - -", "2:0 [y] - - -", "3:0 [z] attribute:b:b:a:[a.b] - -", "4:0 [w] - - -"}},
        {"a, b = pair\n", {"1:0 [a,b] name:pair:pair:-:[pair] - -"}},
        // Names in source order through starred, list and tuple targets, repeats kept.
        {"a, (b, *c), self.d, [e, x[0]] = a = value\n",
         {"1:0 [a,b,c,e,a] name:value:value:-:[value] - -"}},
        {"(x): int = y.z\n", {"1:0 [x] attribute:y.z:z:y:[y.z] - -"}},
        {"self.x: int = 1\n", {"1:0 [] - - -"}},
    };
    for (const auto& [source, rows] : cases) {
        EXPECT_EQ(assignments_of(source), rows) << source;
    }
}

TEST(RuleReferences, AssignmentsKeepTheNearestClassAndFunction) {
    EXPECT_EQ(assignments_of("class A:\n"
                             "    limit = 3\n"
                             "    def __init__(self):\n"
                             "        self.cache = {}\n"
                             "        def inner():\n"
                             "            x = self.cache\n"
                             "    class B:\n"
                             "        y = A.limit\n"),
              (Lines{"2:4 [limit] - A@1:0 -", "4:8 [] - A@1:0 __init__@3:4",
                     "8:8 [y] attribute:A.limit:limit:A:[A.limit] B@7:4 -",
                     "6:12 [x] attribute:self.cache:cache:self:[self.cache] A@1:0 inner@5:8"}));
}

TEST(RuleReferences, Comparisons) {
    // In `(a < b) == c` the inner comparison appears as a dash in the outer row and then gets a
    // row of its own. Unlike assigned values, subscripts do get a reference here.
    const std::pair<const char*, Lines> cases[] = {
        {"if value == other.limit < 10: pass\n",
         {"1:3 name:value:value:-:[value] attribute:other.limit:limit:other:[other.limit] -"}},
        {"f() is None\n", {"1:0 - -"}},
        {"items[0] == x\n", {"1:0 subscript:-:items:-:[items] name:x:x:-:[x]"}},
        // Attributes and subscripts of anything get a reference, even without strict parts.
        {"f().x in g()[0]\n", {"1:0 attribute:x:x:-:[] subscript:-:-:-:[]"}},
        {"(a < b) == c\n", {"1:0 - name:c:c:-:[c]", "1:1 name:a:a:-:[a] name:b:b:-:[b]"}},
        {"x = [y for y in z if y != 1]\n", {"1:21 name:y:y:-:[y] -"}},
    };
    for (const auto& [source, rows] : cases) {
        EXPECT_EQ(comparisons_of(source), rows) << source;
    }
}

TEST(RuleReferences, AModuleWithoutEitherHasNoRows) {
    // Neither a bare call nor an augmented assignment produces a row.
    EXPECT_EQ(references_of("f(x)\nx += 1\n"), RuleReferenceRows{});
}

}  // namespace
}  // namespace tovra::facts::families::rule_reference
