/*
 * Checks the conditionals found inside functions, the positions of conditionals for tests, and the
 * complex comprehensions of a module. Nearly every source goes through a helper that also compares
 * the rows with a slower reference scan of the whole tree, so each expectation here tests two
 * independent ways of finding the same rows. Order is part of the result: functions and
 * comprehensions are grouped by kind, while the test positions come sorted by place in the source.
 */
#include "facts/families/control_flow/extract_control_flow.hpp"

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "facts/families/parsed_source.hpp"
#include "facts/support/control_flow_oracle.hpp"

namespace tovra::facts::families::control_flow {
namespace {

namespace ps = platform::python_syntax;
using Positions = std::vector<positions::LinePosition>;
using Names = std::vector<std::string>;

// The rows the program finds through the lists by kind of its table of definitions, checked to
// be those of the oracle's scan of every node. The rows name their functions by views into the
// parse: it is kept to the end of the tests.
ControlFlowRows rows_of(std::string_view source) {
    // A deque does not move its elements when one is added at the end, so the rows of earlier
    // calls can go on viewing their own parses.
    static std::deque<ParsedSource> kept;
    const ParsedSource& parsed = kept.emplace_back(source);
    ControlFlowRows rows = extract_control_flow(parsed.program);
    // A mismatch is reported without stopping, so the caller's own expectations still run on the
    // returned rows.
    EXPECT_EQ(rows, oracles::reference_control_flow(parsed.module(), parsed.lines, parsed.source()))
        << source;
    return rows;
}

// (function name, start line, start column) of each function conditional.
std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>> conditional_starts(
    const ControlFlowRows& rows) {
    std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>> starts;
    for (const FunctionConditionalRow& row : rows.function_conditionals) {
        // The name is copied into an owning string, and the end of the range and the decorators
        // are dropped, which keeps the expected tables short.
        starts.emplace_back(row.function_name, row.range.start_line, row.range.start_column);
    }
    return starts;
}

// A range is start line, column and offset, then end line, column and offset. The offset counts
// from the start of the source.
TEST(ExtractControlFlow, ConditionalRangesRunOverTheNodeAndElifsToTheEndOfTheChain) {
    const ControlFlowRows expression = rows_of("def f(x): return 1 if x else 2");
    // A conditional expression starts at its first operand, not at `if`: the `1` stands at column
    // 17, and the range ends after the `2` at 30.
    EXPECT_EQ(expression.function_conditionals,
              (std::vector<FunctionConditionalRow>{{"f", {}, {1, 17, 17, 1, 30, 30}}}));
    EXPECT_EQ(expression.test_conditionals, (Positions{{1, 17}}));

    const ControlFlowRows chain = rows_of(
        "def f():\n    if a:\n        x\n    elif b:\n        y\n    elif c:\n        z\n"
        "    else:\n        w");
    std::vector<positions::SourceRangeRow> ranges;
    for (const auto& row : chain.function_conditionals) {
        ranges.push_back(row.range);
    }
    // Each `elif` is a conditional of its own with its own start, but all three end where the
    // `else` block does, at offset 92. The first starts at 13: nine bytes for the `def` line and
    // four of indentation.
    EXPECT_EQ(ranges, (std::vector<positions::SourceRangeRow>{
                          {2, 4, 13, 9, 9, 92}, {4, 4, 33, 9, 9, 92}, {6, 4, 55, 9, 9, 92}}));
    EXPECT_EQ(chain.test_conditionals, (Positions{{2, 4}, {4, 4}, {6, 4}}));

    // Offsets count bytes: the é before the condition takes two.
    const ControlFlowRows bytes = rows_of("def f():\n    'é'; return a if b else c");
    EXPECT_EQ(bytes.function_conditionals.at(0).range,
              (positions::SourceRangeRow{2, 17, 26, 2, 30, 39}));
}

// The two lists differ on purpose. A `while` is a function conditional but no test conditional,
// and a `match` is both. A comprehension gives a function row at each condition, yet a single test
// position at its opening bracket. Where two conditionals start at the same bracket, the test list
// holds that position once.
TEST(ExtractControlFlow, WhatCountsAsAConditional) {
    struct Case {
        std::string source;
        std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>> conditionals;
        Positions tests;
    };
    const Case cases[] = {
        {"def f():\n    while True:\n        pass", {{"f", 2, 4}}, {}},
        {"def f():\n    match x:\n        case 1:\n            pass", {{"f", 2, 4}}, {{2, 4}}},
        // One row per comprehension condition, one test position per comprehension.
        {"def f():\n    return [y for y in ys if y if y > 0]",
         {{"f", 2, 29}, {"f", 2, 34}},
         {{2, 11}}},
        // A complex comprehension is no test conditional; its conditions still are rows.
        {"def f():\n    return [y for y in ys for z in y if z]", {{"f", 2, 40}}, {}},
        {"def f():\n    return sum(x for x in y if x)", {{"f", 2, 31}}, {{2, 14}}},
        // The conditional expression and the comprehension start at one bracket.
        {"def f():\n    v = [x for x in y if x] if c else d",
         {{"f", 2, 8}, {"f", 2, 25}},
         {{2, 8}}},
        // Nothing at module level.
        {"if a:\n    x = [b for b in c if b] if d else e\nwhile f: pass", {}, {}},
        {"class C:\n    def m(self):\n        if a: pass", {{"m", 3, 8}}, {{3, 8}}},
        // Class bodies count for the test positions.
        {"class C:\n    x = a if b else c", {}, {{2, 8}}},
    };
    for (const Case& c : cases) {
        const ControlFlowRows rows = rows_of(c.source);
        EXPECT_EQ(conditional_starts(rows), c.conditionals) << c.source;
        EXPECT_EQ(rows.test_conditionals, c.tests) << c.source;
    }
}

// Functions come plain first, then async, so `outer` is last although it opens the source. Among
// the plain ones `g` precedes the more deeply nested `inner`. Conditionals inside `inner` are
// listed again for `outer`.
TEST(ExtractControlFlow, ConditionalsBelongToEveryEnclosingFunctionPlainOnesFirst) {
    const ControlFlowRows rows = rows_of(
        "async def outer():\n"
        "    @pytest.mark.parametrize('x', [1])\n"
        "    @cache\n"
        "    def inner(p=a if b else c):\n"
        "        return d if e else f\n"
        "def g(x: (h if i else j)) -> k if l else m:\n"
        "    lambda: n if o else p\n"
        "    class C:\n"
        "        if q: pass\n");
    // Within one function the rows go by depth in the tree, not by line. For `g` the return
    // annotation hangs directly on the definition and comes first, then the `if` one level down in
    // the class, and last the parameter annotation and the lambda body.
    EXPECT_EQ(
        conditional_starts(rows),
        (std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>>{{"g", 6, 29},
                                                                            {"g", 9, 8},
                                                                            {"g", 6, 10},
                                                                            {"g", 7, 12},
                                                                            {"inner", 4, 16},
                                                                            {"inner", 5, 15},
                                                                            {"outer", 4, 16},
                                                                            {"outer", 5, 15}}));
    // Copies a row's decorator names into owning strings so that they can be compared with a plain
    // list.
    const auto decorators = [&](std::size_t row) {
        const auto names = rows.function_conditionals.at(row).decorator_names;
        return Names(names.begin(), names.end());
    };
    EXPECT_EQ(decorators(0), Names{});
    // A decorator that is called is named by what it calls, without the arguments. Rows 4 and 5
    // are those of `inner`.
    EXPECT_EQ(decorators(4), (Names{"pytest.mark.parametrize", "cache"}));
    EXPECT_EQ(decorators(5), (Names{"pytest.mark.parametrize", "cache"}));
    // The last row belongs to `outer`, which has no decorators: those of a nested function are not
    // passed on to the enclosing one.
    EXPECT_EQ(decorators(rows.function_conditionals.size() - 1), Names{});
    // Only bodies of top-level definitions: not the defaults, annotations and returns of `g`.
    EXPECT_EQ(rows.test_conditionals, (Positions{{4, 16}, {5, 15}, {7, 12}, {9, 8}}));
}

TEST(ExtractControlFlow, ComplexComprehensionsListsThenSetsThenDictsThenGenerators) {
    const ControlFlowRows rows = rows_of(
        "g = (x for x in a for b in c)\n"
        "d = {k: v for k in a for v in b}\n"
        "s = {x for x in a for y in b}\n"
        "l = [x for x in a for y in b]\n"
        "n = [[a for a in b] for b in c]\n"
        "f(x for x in xs for y in x)\n"
        "e = {k: [v for v in w] for k in z}\n"
        "h = [y for y in (x for x in z)]\n"
        "simple = [x for x in y if x]\n");
    EXPECT_EQ(rows.complex_comprehensions,
              (Positions{{4, 4}, {5, 4}, {8, 4}, {3, 4}, {2, 4}, {7, 4}, {1, 4}, {6, 1}}));
}

TEST(ExtractControlFlow, OracleTestConditionalsOfOneDefinition) {
    const ParsedSource parsed("def a():\n    if x: pass\ndef b():\n    y if z else w\n");
    // Leaves out `a`, so that the reference scan can be seen to look only at the definitions it is
    // given and not at the whole module.
    const auto definitions = parsed.module().body.subspan(1);
    EXPECT_EQ(oracles::reference_test_conditionals(definitions, parsed.lines, parsed.source()),
              (Positions{{4, 4}}));
}

TEST(ExtractControlFlow, LongChainsCostNoStack) {
    // Long enough to make one stack frame per link costly in both shapes: an `elif` chain and
    // conditional expressions nested in each other's `else`.
    constexpr int kLinks = 10000;
    std::string elifs = "def f():\n    if a:\n        pass\n";
    std::string expression = "def g():\n    return a";
    for (int i = 0; i < kLinks; ++i) {
        elifs += "    elif a:\n        pass\n";
        expression += " if b else a";
    }
    // The `elif` chain counts one more than its links because of the opening `if`; the expression
    // has one conditional per link.
    for (const auto& [source, count] : {std::pair{elifs, kLinks + 1}, {expression, kLinks}}) {
        const ParsedSource parsed(source, true);
        if (!parsed.ok()) {
            // Skipping leaves the test at the first refused chain, so a chain still waiting in the
            // loop is not tried either.
            GTEST_SKIP() << "the parser refuses chains of this length";
        }
        // The program's lists by kind: no question climbs the chain.
        const ControlFlowRows rows = extract_control_flow(parsed.program);
        EXPECT_EQ(rows.function_conditionals.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(rows.test_conditionals.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(rows,
                  oracles::reference_control_flow(parsed.module(), parsed.lines, parsed.source()));
    }
}

// The smallest input must pass both the extraction and the reference scan and give no rows at all.
TEST(ExtractControlFlow, EmptyModule) {
    EXPECT_EQ(rows_of(""), ControlFlowRows{});
}

}  // namespace
}  // namespace tovra::facts::families::control_flow
