/*
 * Checks the metric rows that function_metric_rows gives for the functions of a Python source. The
 * two counts_of overloads reduce a row to its five counts, so that a table can compare them in one
 * step and print them on failure. Further tests cover nested functions, dunder names, the order of
 * the rows with the module-level indexes, and chains of thousands of links. Each source is parsed
 * on its own and nothing is shared between tests.
 */
#include "facts/families/function/extract_function.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facts/families/parsed_source.hpp"

namespace tovra::facts::families::function {
namespace {

FunctionMetricRows rows_of(std::string_view source) {
    return ParsedSource(source).extract(function_metric_rows);
}

// The counts of a row: statements, distinct calls, locals, arguments, positional arguments.
struct Counts {
    std::uint32_t statements;
    std::uint32_t calls;
    std::uint32_t locals;
    std::uint32_t arguments;
    std::uint32_t positional;

    // Compares all five counts at once, so a case fails if one of them differs.
    friend bool operator==(const Counts&, const Counts&) = default;
};

Counts counts_of(const FunctionMetricRow& row) {
    return {row.statement_count, row.distinct_call_count, row.local_count, row.argument_count,
            row.positional_argument_count};
}

// GoogleTest finds this overload by argument lookup and uses it to print readable counts when a
// comparison fails.
std::ostream& operator<<(std::ostream& out, const Counts& c) {
    return out << "{" << c.statements << ", " << c.calls << ", " << c.locals << ", " << c.arguments
               << ", " << c.positional << "}";
}

// The counts of the one function of `source` named `name`.
Counts counts_of(std::string_view source, std::string_view name) {
    // The range refers to a member of a temporary, whose life is extended to the end of the loop.
    // If several functions share the name, the first row is taken.
    for (const FunctionMetricRow& row : rows_of(source).rows) {
        if (row.name == name) {
            return counts_of(row);
        }
    }
    // Records the failure without stopping, so the caller still gets a value, all zeros, to
    // compare.
    ADD_FAILURE() << "no function " << name << " in " << source;
    return {};
}

TEST(FunctionRows, WhatEachCountCounts) {
    struct Case {
        std::string_view source;
        Counts counts;
    };
    // self and cls are left out wherever they stand. Duplicate names tell two counts apart: for a,
    // a and b, the arguments are the 2 distinct names, while the positional count takes both a's.
    // A call counts only if its callee is a plain or dotted name, so f()() adds f once and x[0]()
    // adds nothing. Calls in decorators, annotations, defaults and type parameter bounds belong to
    // the function too. An elif is a statement of its own, an else is not.
    const Case cases[] = {
        {"def f(): pass", {1, 0, 0, 0, 0}},
        {"def f(self, a, /, b, *args, c, **kw): pass", {1, 0, 0, 5, 2}},
        {"def f(cls, *, self): pass", {1, 0, 0, 0, 0}},
        {"def f(a, a, *, b=1): pass", {1, 0, 0, 2, 2}},
        {"def f():\n    print(a)\n    print(b)\n", {2, 1, 0, 0, 0}},
        {"def f():\n    obj.run()\n    other.run()\n    os.path.join()\n", {3, 3, 0, 0, 0}},
        {"def f():\n    f()()\n    x[0]()\n    'a'.join()\n    g().h()\n    (a or b)()\n",
         {5, 2, 0, 0, 0}},
        {"@app.get('/')\ndef f(x=make()): pass", {1, 2, 0, 1, 1}},
        {"def f[T: g()](x: h() = i(), *a: j(), k: l() = m()) -> n(): pass", {1, 7, 0, 3, 1}},
        {"def f():\n    if a:\n        x()\n    elif b:\n        y()\n    else:\n        z()\n",
         {5, 3, 0, 0, 0}},
        {"def f():\n    a = b = 1\n    c: int\n    d: int = 0\n    a = 2\n", {4, 0, 4, 0, 0}},
        {"def f():\n    e, g = 1, 2\n    h += 1\n    for i in x: pass\n    (j := 1)\n"
         "    with k as l: pass\n    import m\n    del n\n    self.o = 1\n    p[0] = 1\n",
         {11, 0, 0, 0, 0}},
        {"def f():\n    class C:\n        x = 1\n        def m(self): y = g()\n", {4, 1, 2, 0, 0}},
        {"def f():\n    lambda: g()\n    [h() for _ in i()]\n", {2, 3, 0, 0, 0}},
        // One dotted name however it is written; names that only share pieces stay apart.
        {"def f():\n    os.path.join()\n    os . path.join()\n    (os).path.join()\n"
         "    os.path\\\n.join()\n    os.path.join_()\n    os.pa.th()\n    ospath.join()\n",
         {7, 4, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(counts_of(c.source, "f"), c.counts) << c.source;
    }
}

TEST(FunctionRows, NodesCountForEveryEnclosingFunction) {
    const std::string_view source =
        "def outer():\n"
        "    x = 1\n"
        "    def inner():\n"
        "        y = 2\n"
        "        work()\n";
    EXPECT_EQ(counts_of(source, "inner"), (Counts{2, 1, 1, 0, 0}));
    // The four statements are x = 1, the inner def and its two lines; the def of outer itself is
    // not counted. Both x and y count as locals of outer.
    EXPECT_EQ(counts_of(source, "outer"), (Counts{4, 1, 2, 0, 0}));
    const std::string_view deeper =
        "def a():\n"
        "    async def b():\n"
        "        class C:\n"
        "            def c(self):\n"
        "                v = f(1)\n";
    EXPECT_EQ(counts_of(deeper, "c"), (Counts{1, 1, 1, 0, 0}));
    EXPECT_EQ(counts_of(deeper, "b"), (Counts{3, 1, 1, 0, 0}));
    EXPECT_EQ(counts_of(deeper, "a"), (Counts{4, 1, 1, 0, 0}));
}

TEST(FunctionRows, DunderNames) {
    const FunctionMetricRows found = rows_of(
        "def __init__(self): pass\ndef __(): pass\ndef ___(): pass\n"
        "def _private(): pass\ndef __private(): pass\ndef _(): pass\ndef private__(): pass\n");
    std::vector<bool> dunder;
    for (const FunctionMetricRow& row : found.rows) {
        dunder.push_back(row.is_dunder);
    }
    // Two underscores at the start and two at the end are enough, and they may overlap: __ and ___
    // qualify, while _ is too short.
    EXPECT_EQ(dunder, (std::vector<bool>{true, true, true, false, false, false, false}));
}

TEST(FunctionRows, PlainThenAsyncBreadthFirstAndModuleLevelIndexes) {
    EXPECT_EQ(rows_of("x = 1\nclass C: pass\n"), FunctionMetricRows{});
    const FunctionMetricRows found = rows_of(
        "async def a(): pass\n"
        "def b():\n"
        "    def nested(): pass\n"
        "class C:\n"
        "    def method(self): pass\n"
        "@decorated\n"
        "async def d(): pass\n"
        "if x:\n"
        "    def guarded(): pass\n");
    std::vector<std::string> names;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> starts;
    for (const FunctionMetricRow& row : found.rows) {
        names.push_back(row.name);
        starts.emplace_back(row.line, row.column);
    }
    // Plain functions come first, with b at the top level before the three one level down; the
    // async ones follow.
    EXPECT_EQ(names, (std::vector<std::string>{"b", "nested", "method", "guarded", "a", "d"}));
    EXPECT_EQ(starts, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                          {2, 0}, {3, 4}, {5, 4}, {9, 4}, {1, 0}, {7, 0}}));
    // These index into rows but follow source order: a is row 4, b is row 0 and d is row 5. The
    // function under the if is not module level.
    EXPECT_EQ(found.module_level_indexes, (std::vector<std::size_t>{4, 0, 5}));
}

// Chains thousands of links long, below a function: no recursion along a chain, and the
// contributions of a long chain reach the function in one step each.
TEST(FunctionRows, LongChains) {
    constexpr int kLinks = 10000;
    std::string source = "def f():\n    if x: pass\n";
    for (int i = 0; i < kLinks; ++i) {
        source += "    elif x: pass\n";
    }
    source += "    y = a";
    for (int i = 0; i < kLinks; ++i) {
        source += ".b";
    }
    source += "()\n";
    const FunctionMetricRows found = rows_of(source);
    ASSERT_EQ(found.rows.size(), 1u);
    // The if and its pass give 2 statements, each elif with its pass 2 more, and the assignment 1,
    // so 20003 in all. kLinks has to stay a constant expression, because the braces would
    // otherwise reject the narrowing from int.
    EXPECT_EQ(counts_of(found.rows[0]), (Counts{2 * kLinks + 3, 1, 1, 0, 0}));
}

}  // namespace
}  // namespace tovra::facts::families::function
