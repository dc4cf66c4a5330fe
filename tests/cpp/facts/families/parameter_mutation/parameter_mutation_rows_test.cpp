/*
 * Pins which parameters of a Python function count as mutated, at which place and with which
 * flags. In the table and chain tests a source is parsed, its rows are compared with those of a
 * reference oracle, and they are then turned into short strings matched against an expected list,
 * so a row has to agree with both. A further test compares the rows that ProgramHandle gives with
 * the oracle's.
 */
#include "facts/families/parameter_mutation/extract_parameter_mutation.hpp"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "facts/families/parsed_source.hpp"
#include "facts/program/program_handle.hpp"
#include "facts/support/parameter_mutation_oracle.hpp"

namespace tovra::facts::families::parameter_mutation {
namespace {

using ::testing::ElementsAreArray;

// The rows of the program form, checked equal to those of the oracle.
ParameterMutationRows checked_rows(std::string_view source) {
    // parsed.lines refers into the program held by the same object, so the object has to stay
    // alive until the oracle is done.
    const ParsedSource parsed(source);
    ParameterMutationRows rows = extract_parameter_mutations(parsed.program).first;
    // EXPECT rather than ASSERT, as ASSERT needs a function that returns void; a mismatch is
    // recorded and the rows still go to the caller.
    EXPECT_EQ(rows, oracles::reference_parameter_mutations(parsed.module(), parsed.lines,
                                                           parsed.source()))
        << source;
    return rows;
}

// Each row as "function parameter line:column" with " returned", " dunder", " setter" for the
// flags that hold.
std::vector<std::string> rows_of(std::string_view source) {
    std::vector<std::string> out;
    for (const ParameterMutationRow& row : checked_rows(source)) {
        // Lines count from 1 and columns from 0: in "def f(p): p.x = 1" the target starts at 1:10.
        std::string text = row.function_name + " " + row.parameter_name + " " +
                           std::to_string(row.line) + ":" + std::to_string(row.column);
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
    // Order matters: the match goes position by position, and {} demands no rows.
    std::vector<std::string> rows;
};

TEST(ParameterMutationRows, WhatChangesAParameter) {
    // A row's place is where the breadth-first walk first meets a mutation, so depth beats source
    // order. With a decorator @p.add(1) and a default p.pop() on one inner function, the decorator
    // hangs directly on the definition and the default below its arguments, which gives 2:5 and
    // not 3:12.
    const Case cases[] = {
        {"attribute assignment", "def f(p): p.x = 1", {"f p 1:10"}},
        {"rebinding the name changes nothing", "def f(p):\n    p = 1\n    p += 1", {}},
        {"del and methods outside the nine change nothing",
         "def f(p):\n    del p[0]\n    p.discard(1)\n    p.sort()\n    p.popitem()",
         {}},
        {"every one of the nine mutators",
         "def f(a, b, c, d, e, g, h, i, j):\n    a.add(1); b.pop(); c.clear(); d.append(1)\n"
         "    e.extend(x); g.insert(0, 1); h.remove(1); i.update(x); j.setdefault('k', 1)",
         {"f a 2:4", "f b 2:14", "f c 2:23", "f d 2:34", "f e 3:4", "f g 3:17", "f h 3:33",
          "f i 3:46", "f j 3:59"}},
        {"annotation without a value, augmented item", "def f(p, q):\n    p.x: int\n    q[0] += 1",
         {"f p 2:4", "f q 3:4"}},
        {"tuple and starred targets change nothing", "def f(p):\n    (p.x, q) = 1, 2\n    [*p.y] = z",
         {}},
        {"only the first root of a statement counts; a later call adds the other",
         "def f(p, q):\n    p.x = q.y = 1\n    q.append(1)",
         {"f p 2:4", "f q 3:4"}},
        {"receiver chains end at the parameter", "def f(p, q):\n    p[0].append(1)\n    q.a.b.update(x)",
         {"f p 2:4", "f q 3:4"}},
        {"chains ending elsewhere change nothing", "def f(p):\n    g(p).x = 1\n    p().append(1)", {}},
        {"self and cls are never reported",
         "class C:\n    def m(self, items):\n        self.items = items\n        items.append(1)\n"
         "    def n(cls): cls.x = 1",
         {"m items 4:8"}},
        {"the first node breadth first, not in source order",
         "def f(p):\n    if c:\n        p.x = 1\n    p.y = 2",
         {"f p 4:4"}},
        {"returned names: the name or anything holding it; an expression statement's call lies a "
         "level below the assignments beside it",
         "def f(p, q, r):\n    p.append(1); q.x = 1; r.y = 1\n    if c: return p\n"
         "    return q.x\n    return lambda: r",
         {"f q 2:17 returned", "f r 2:26 returned", "f p 2:4 returned"}},
        {"a bare return and other names are not returned",
         "def f(p):\n    p.append(1)\n    return\n    return other", {"f p 2:4"}},
        {"dunder names, two underscores alone too, and setters",
         "class C:\n    @value.setter\n    def value(self, v): v.x = 1\n"
         "    def __init__(self, v): v.x = 1\n    def __(v): v.x = 1\n"
         "    @x.setter()\n    def g(v): v.x = 1\n    def _(v): v.x = 1",
         {"value v 3:24 setter", "__init__ v 4:27 dunder", "__ v 5:15 dunder", "g v 7:14 setter",
          "_ v 8:14"}},
        {"an inner function counts for the outer one; its own parameter for both",
         "def f(p):\n    def g():\n        p.append(1)\n    def h(p):\n        p.append(2)",
         {"f p 3:8", "h p 5:8"}},
        {"lambdas and comprehensions count for the function; lambda parameters are none",
         "def f(p, q):\n    g = lambda p: p.append(1)\n    [q.add(i) for i in x]",
         {"f p 2:18", "f q 3:5"}},
        {"plain definitions before async ones, each breadth first",
         "async def a(p): p.x = 1\ndef b(p):\n    def c(p): p.x = 1\n    p.x = 1",
         {"b p 4:4", "c p 3:14", "a p 1:16"}},
        {"a definition's decorators and defaults count for it and for the functions around it",
         "def f(p):\n    @p.add(1)\n    def g(p=p.pop()): pass",
         {"f p 2:5", "g p 2:5"}},
        {"no functions, or none that mutates", "x.append(1)\ndef f(p): return p", {}},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(rows_of(c.source), ElementsAreArray(c.rows)) << c.what;
    }
}

TEST(ParameterMutationRows, ThroughTheProgramEqualThoseOfTheOracle) {
    // Gives f p 2:4, f q 4:8 and g r 5:8: q is mutated inside g but is a parameter of f only, and
    // r is one of g only.
    const std::string source =
        "def f(p, q):\n    p.x = 1\n    def g(r):\n        q.append(r)\n        r[0] = 1\n";
    const auto program = program::ProgramHandle::parse(source, 3, 13);
    ASSERT_TRUE(program);
    const ParsedSource parsed(source);
    EXPECT_EQ(
        program.value().parameter_mutation_rows(),
        oracles::reference_parameter_mutations(parsed.module(), parsed.lines, parsed.source()));
    // The count keeps the comparison above from passing on two empty lists.
    EXPECT_EQ(program.value().parameter_mutation_rows().size(), 3u);
}

// Code that recursed once per link would go ten thousand calls deep here, and rows_of runs both
// the extractor and the oracle on this source.
TEST(ParameterMutationRows, LongChains) {
    std::string source = "def f(p):\n    p";
    for (int i = 0; i < 10000; ++i) {
        // Alternates attribute and subscript, p.a[0].a[0] and so on, so the walk to the root has
        // to step through both kinds.
        source += i % 2 == 0 ? ".a" : "[0]";
    }
    source += ".append(1)\n    return p";
    // Addition groups to the left, so each further p pushes the earlier sum one level down, and
    // the first p ends up ten thousand levels deep.
    for (int i = 0; i < 10000; ++i) {
        source += " + p";
    }
    source += "\n";
    EXPECT_THAT(rows_of(source), ElementsAreArray({"f p 2:4 returned"}));
}

}  // namespace
}  // namespace tovra::facts::families::parameter_mutation
