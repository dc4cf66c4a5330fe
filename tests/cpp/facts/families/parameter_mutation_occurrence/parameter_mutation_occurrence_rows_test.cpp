/*
 * Pins the list of places where a function's parameters are mutated, one row for each place, with
 * the kind of the parameter. A source is parsed, the second list of the extractor's pair is taken,
 * and its rows become short strings matched in order against the expected ones. No oracle is asked
 * here: the table is written by hand, and a last test checks that ProgramHandle gives the same
 * list as the extractor run directly.
 */
#include "facts/families/parameter_mutation_occurrence/extract_parameter_mutation_occurrence.hpp"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "facts/families/parameter_mutation/extract_parameter_mutation.hpp"
#include "facts/families/parsed_source.hpp"
#include "facts/program/program_handle.hpp"

namespace tovra::facts::families::parameter_mutation_occurrence {
namespace {

using parameter_mutation::extract_parameter_mutations;
using ::testing::ElementsAreArray;

// Each row as "function parameter kind line:column" with " returned", " dunder", " setter" for
// the flags that hold.
std::vector<std::string> rows_of(std::string_view source) {
    std::vector<std::string> out;
    // The lambda and extract both return by value, so the loop owns its list and does not rely on
    // the pair it was taken from.
    for (const ParameterMutationOccurrenceRow& row : ParsedSource(source).extract(
             [](const auto& program) { return extract_parameter_mutations(program).second; })) {
        std::string text = row.function_name + " " + row.parameter_name + " " +
                           row.parameter_kind + " " + std::to_string(row.line) + ":" +
                           std::to_string(row.column);
        text += row.is_returned ? " returned" : "";
        text += row.is_dunder ? " dunder" : "";
        text += row.is_setter ? " setter" : "";
        out.push_back(text);
    }
    return out;
}

struct Case {
    std::string_view what;
    std::string_view source;
    std::vector<std::string> rows;
};

TEST(ParameterMutationOccurrenceRows, EveryPlaceWithTheParameterKind) {
    // In the receiver case data.x at 5:8 precedes data.update at 4:8, because the assignment hangs
    // directly on the function while the call lies inside an expression statement. q.y gives no
    // row, as data was already the root taken for that assignment.
    const Case cases[] = {
        {"every mutation is kept",
         "def f(items):\n    items.append(1)\n    items.append(2)\n    return items",
         {"f items positional_or_keyword 2:4 returned",
          "f items positional_or_keyword 3:4 returned"}},
        {"the five kinds",
         "def f(a, /, b, *args, c, **kw):\n    a.x = 1; b.x = 1; args.x = 1; c.x = 1; kw.x = 1",
         {"f a positional_only 2:4", "f b positional_or_keyword 2:13",
          "f args vararg 2:22", "f c keyword_only 2:34", "f kw kwarg 2:43"}},
        {"a later declaration of the same name gives the kind",
         "def f(a, /, b, *a, b, **b):\n    a.x = 1\n    b.x = 1",
         {"f a vararg 2:4", "f b kwarg 3:4"}},
        {"receivers are left out; one root per node",
         "class C:\n    def __init__(self, data, q):\n        self.data = data\n"
         "        data.update(x)\n        data.x = q.y = 0",
         {"__init__ data positional_or_keyword 5:8 dunder",
          "__init__ data positional_or_keyword 4:8 dunder"}},
        {"an inner function counts for the outer one; rows grouped by function, def before async",
         "async def a(p): p.add(1)\ndef f(p):\n    def g():\n        p.append(1)\n    p.pop()",
         {"f p positional_or_keyword 5:4", "f p positional_or_keyword 4:8",
          "a p positional_or_keyword 1:16"}},
        {"del and rebinding give none", "def f(p):\n    del p[0]\n    p += 1", {}},
        {"setters", "@x.setter\ndef f(self, v): v[0] = 1", {"f v positional_or_keyword 2:16 setter"}},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(rows_of(c.source), ElementsAreArray(c.rows)) << c.what;
    }
}

TEST(ParameterMutationOccurrenceRows, ThroughTheProgramAreTheSecondOfTheExtractedPair) {
    // Three places, 2:4, 3:4 and 4:4: p appears twice, and passing p to q.append mutates q alone.
    const std::string source = "def f(p, *q):\n    p.x = 1\n    q.append(p)\n    p.pop()\n";
    const auto program = program::ProgramHandle::parse(source, 3, 13);
    // value() is read below, so a failed parse has to end the test here.
    ASSERT_TRUE(program);
    const ParsedSource parsed(source);
    EXPECT_EQ(program.value().parameter_mutation_occurrence_rows(),
              extract_parameter_mutations(parsed.program).second);
    EXPECT_EQ(program.value().parameter_mutation_occurrence_rows().size(), 3u);
}

}  // namespace
}  // namespace tovra::facts::families::parameter_mutation_occurrence
