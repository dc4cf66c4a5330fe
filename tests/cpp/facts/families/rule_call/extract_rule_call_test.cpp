/*
 * Checks the call rows and caller edges that extract_rule_calls produces for small Python sources.
 * calls_of parses a source and keeps the parse, because the rows point into it; most tests then
 * turn rows into one line of text each, so that a table of strings fixes order, surroundings and
 * flags together. The result is a pair: first holds the calls in breadth-first order, second the
 * edges from enclosing functions to those calls. Edges refer back to data in the call rows, so a
 * test that inspects them has to hold the whole pair.
 */
#include "facts/families/rule_call/extract_rule_call.hpp"

#include <deque>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facts/families/parsed_source.hpp"

namespace tovra::facts::families::rule_call {
namespace {

// The rows view the texts of their parse: every parse is kept for the whole test run.
RuleCallRows calls_of(std::string_view source) {
    // A deque leaves its existing elements in place when one is added at the end, so views into
    // earlier parses stay valid. A vector could move the parses when it grows.
    static std::deque<ParsedSource> kept;
    const ParsedSource& parsed = kept.emplace_back(source);
    return extract_rule_calls(parsed.program);
}

// Keeps the order of the chain, which is nearest definition first: inner@3:8,m@2:4 means inner
// lies within m. An empty chain gives an empty text.
std::string names_of(const DefinitionChain& identities) {
    std::string names;
    for (const DefinitionIdentityRow& identity : identities) {
        names += (names.empty() ? "" : ",") + std::string(identity.name) + "@" + std::to_string(identity.line) +
                 ":" + std::to_string(identity.column);
    }
    return names;
}

// A call in one line: its position, callee, the definitions around it and its flags.
std::string describe(const RuleNamedCallRow& row) {
    // A callee without a plain or dotted name shows as a dash, as `handlers[0](event)` does.
    std::string text = std::to_string(row.line) + ":" + std::to_string(row.column) + " " +
                       std::string(row.callee_name.value_or("-"));
    // An empty chain is left out altogether, so an expected line without classes= also asserts
    // that no class surrounds the call.
    if (!row.enclosing_classes.empty()) {
        text += " classes=" + names_of(row.enclosing_classes);
    }
    if (!row.enclosing_functions.empty()) {
        text += " functions=" + names_of(row.enclosing_functions);
    }
    // The first entry spells out std::pair because the element type is deduced from it; the bare
    // braces after it convert to that type. The order here is the order of flags in the expected
    // lines.
    for (const auto& [set, flag] : {std::pair{row.in_loop, " loop"},
                                    {row.discarded, " discarded"},
                                    {row.calls_super, " super"}}) {
        if (set) {
            text += flag;
        }
    }
    return text;
}

std::vector<std::string> described(std::string_view source) {
    std::vector<std::string> rows;
    // Binding the loop to the member first keeps the whole returned pair alive until the loop
    // ends. Each row becomes an owned string before that.
    for (const RuleNamedCallRow& row : calls_of(source).first) {
        rows.push_back(describe(row));
    }
    return rows;
}

using Lines = std::vector<std::string>;

TEST(RuleCalls, AModuleWithoutCallsHasNoRows) {
    EXPECT_EQ(calls_of("x = 1\nclass A:\n    def f(self): return self\n"), RuleCallRows{});
    EXPECT_EQ(calls_of(""), RuleCallRows{});
}

TEST(RuleCalls, EveryCallBreadthFirstWithItsSurroundings) {
    const std::pair<const char*, Lines> cases[] = {
        {"print(x)\n", {"1:0 print discarded"}},
        // The outer call first; neither is the whole statement.
        {"x = f(g(1))\n", {"1:4 f", "1:6 g"}},
        {"await f()\n", {"1:6 f"}},
        {"(yield f())\n", {"1:7 f"}},
        {"a.b.c().d()\n", {"1:0 d discarded", "1:0 a.b.c"}},
        {"super().run()\n", {"1:0 run discarded", "1:0 super super"}},
        {"handlers[0](event)\n", {"1:0 - discarded"}},
        // Decorators, defaults and annotations belong to the definition they stand on.
        {"@d(1)\ndef f(a=g(), b: h() = 0) -> k(): pass\n",
         {"1:1 d functions=f@2:0", "2:28 k functions=f@2:0", "2:8 g functions=f@2:0",
          "2:16 h functions=f@2:0"}},
        {"class A(base()):\n    x = [f(y) for y in g()]\n    l = lambda: h()\n",
         {"1:8 base classes=A@1:0", "2:9 f classes=A@1:0", "3:16 h classes=A@1:0",
          "2:23 g classes=A@1:0"}},
        // Loops: the iterable, the test, the body and the `else` clause, across definitions;
        // comprehensions are no loops.
        {"for item in load():\n    def f(): g()\nelse:\n    h()\n",
         {"1:12 load loop", "4:4 h loop discarded", "2:13 g functions=f@2:4 loop discarded"}},
        {"while ready():\n    pass\n[f() for x in y]\n", {"1:6 ready loop", "3:1 f"}},
        {"async def f():\n    async for x in g():\n        await h()\n",
         {"2:19 g functions=f@1:0 loop", "3:14 h functions=f@1:0 loop"}},
    };
    for (const auto& [source, rows] : cases) {
        EXPECT_EQ(described(source), rows) << source;
    }
}

// Classes and functions go into separate chains, each skipping the other kind: go() lies in run,
// B, m and A, which gives classes B,A and functions run,m.
TEST(RuleCalls, DefinitionsNestedInEachOther) {
    const std::string source =
        "class A:\n"
        "    def m(self):\n"
        "        def inner():\n"
        "            notify()\n"
        "        class B:\n"
        "            @staticmethod\n"
        "            async def run():\n"
        "                go()\n";
    // Held in a variable because notify and the edges below refer into it. described parses the
    // same source again and yields text only.
    const RuleCallRows rows = calls_of(source);
    EXPECT_EQ(described(source),
              (Lines{"4:12 notify classes=A@1:0 functions=inner@3:8,m@2:4 discarded",
                     "8:16 go classes=B@5:8,A@1:0 functions=run@7:12,m@2:4 discarded"}));
    const RuleNamedCallRow& notify = rows.first.front();
    EXPECT_EQ(notify.nearest_class, (DefinitionIdentityRow{"A", 1, 0}));
    EXPECT_EQ(notify.nearest_function, (DefinitionIdentityRow{"inner", 3, 8}));
    // An edge from each function around the call, nearest first, with the nearest class around
    // that function.
    // Each edge refers to its call's row.
    Lines edges;
    // Two calls with two functions around each give four edges, grouped by call. names_of takes a
    // chain, so a single definition is passed as a chain of length one; this needs both references
    // to be set, as they are for every edge here.
    for (const LocalCallEdgeRow& edge : rows.second) {
        edges.push_back(std::to_string(edge.line) + ":" + std::to_string(edge.column) + " " +
                        names_of(DefinitionChain(edge.caller.get(), 1)) + " in " +
                        names_of(DefinitionChain(edge.caller_class.get(), 1)) + " " +
                        std::string(edge.callee->dotted_name.value_or("-")) +
                        (edge.in_loop ? " loop" : ""));
    }
    // The class belongs to the caller, not to the call: go() has B as its nearest class, but its
    // edge from m names A, the class around m.
    EXPECT_EQ(edges, (Lines{"4:12 inner@3:8 in A@1:0 notify", "4:12 m@2:4 in A@1:0 notify",
                            "8:16 run@7:12 in B@5:8 go", "8:16 m@2:4 in A@1:0 go"}));
    // Compares addresses, not values: an edge must share the callee stored in its call's row. Edge
    // 0 belongs to the first call and edge 3 to the last.
    EXPECT_EQ(rows.second[0].callee.get(), &notify.callee);
    EXPECT_EQ(rows.second[3].callee.get(), &rows.first.back().callee);
}

// f() is inside the loop, while outer itself is not, yet the edge from outer is flagged too: the
// flag is taken from the call. print() stands outside any function, so it adds a row but no edge.
TEST(RuleCalls, EdgesCarryTheCallsOwnLoopFlag) {
    const RuleCallRows rows = calls_of(
        "def outer():\n"
        "    for x in y:\n"
        "        def inner():\n"
        "            f()\n"
        "print()\n");
    // A fatal check, because the indexing below would read out of range on a shorter list.
    ASSERT_EQ(rows.second.size(), 2u);
    for (const LocalCallEdgeRow& edge : rows.second) {
        EXPECT_TRUE(edge.in_loop);
        EXPECT_EQ(edge.caller_class, std::nullopt);
    }
    EXPECT_EQ(rows.second[0].caller->name, "inner");
    EXPECT_EQ(rows.second[1].caller->name, "outer");
    ASSERT_EQ(rows.first.size(), 2u);
    EXPECT_EQ(rows.first[0].nearest_class, std::nullopt);
    EXPECT_EQ(rows.first[0].nearest_function, std::nullopt);
}

// The literal arguments of the one call of a source; their texts may lie in the rows' own
// arena, so the rows are kept like the parses.
std::vector<LiteralArgumentRow> literals_of(std::string_view source) {
    static std::deque<RuleCallRows> kept;
    const RuleCallRows& rows = kept.emplace_back(calls_of(source));
    // A fatal assertion cannot be used in a function that returns a value, so the count is only
    // recorded as a failure and the empty case is handled separately before front() is reached.
    EXPECT_EQ(rows.first.size(), 1u) << source;
    if (rows.first.empty()) {
        return {};
    }
    const LiteralArguments& literals = rows.first.front().literal_arguments;
    return {literals.begin(), literals.end()};
}

TEST(RuleCalls, LiteralArguments) {
    using Rows = std::vector<LiteralArgumentRow>;
    // The number in a row is the position among the positional arguments, and arguments that yield
    // no row still take one. In the first case *args takes 0, so the string has 1; `-1` is an
    // operator on a literal and likewise uses up 0. The bytes escape \777 is 511, of which the low
    // eight bits remain, 0xff; the explicit length 3 is needed because the value contains a zero
    // byte.
    const std::pair<const char*, Rows> cases[] = {
        {"f(*args, 'a' \"b\", k=2)", {{1, "string", SourceText{"'a' \"b\""}}}},
        {"f(-1, 2.5, 3j, True, None, ...)",
         {{1, "float", 2.5},
          {2, "complex", ComplexValue{0.0, 3.0}},
          {3, "boolean", true},
          {4, "none", std::monostate{}},
          {5, "ellipsis", std::monostate{}}}},
        {"f(b'a' b'\\x00\\777', False)",
         {{0, "bytes", ByteString{std::string_view("a\0\xff", 3)}}, {1, "boolean", false}}},
        {"f(0x_ff, 0o17, 1_000, 00 if x else 0, 0)",
         {{0, "integer", IntegerText{"255"}},
          {1, "integer", IntegerText{"15"}},
          {2, "integer", IntegerText{"1000"}},
          {4, "integer", IntegerText{"0"}}}},
        // From 2**64 on, the literal as written.
        {"f(18446744073709551615, 18446744073709551616, 0x1_0000_0000_0000_0000)",
         {{0, "integer", IntegerText{"18446744073709551615"}},
          {1, "integer", IntegerText{"18446744073709551616"}},
          {2, "integer", IntegerText{"0x1_0000_0000_0000_0000"}}}},
        {"f(1e400, 1e-400, 1_0.5e1_0j)",
         {{0, "float", std::numeric_limits<double>::infinity()},
          {1, "float", 0.0},
          {2, "complex", ComplexValue{0.0, 10.5e10}}}},
        // Implicit concatenation across lines keeps what stands between the parts.
        {"f(\n  r'a'  # one\n  u'b'\n  '''c''')",
         {{0, "string", SourceText{"r'a'  # one\n  u'b'\n  '''c'''"}}}},
        {"f(('s'), [1], (1,), x, f'{x}', 'a' f'b', ~1, +1, not 1)",
         {{0, "string", SourceText{"'s'"}}}},
        {"f(x for x in y)", {}},
        {"f(k=1, **kw)", {}},
    };
    for (const auto& [source, rows] : cases) {
        EXPECT_EQ(literals_of(source), rows) << source;
    }
}

// The position is that of `class`, `def` or `async`, neither the decorator's nor the name's: A is
// at 2:0 below its decorator, and m at 4:4, where `async` stands.
TEST(RuleCalls, IdentitiesStartAtTheDefinitionKeyword) {
    const RuleCallRows rows = calls_of(
        "@decorator\n"
        "class  A:\n"
        "    @property\n"
        "    async  def m(self): f()\n");
    ASSERT_EQ(rows.first.size(), 1u);
    EXPECT_EQ(rows.first.front().enclosing_classes,
              (std::vector<DefinitionIdentityRow>{{"A", 2, 0}}));
    EXPECT_EQ(rows.first.front().enclosing_functions,
              (std::vector<DefinitionIdentityRow>{{"m", 4, 4}}));
}

TEST(RuleCalls, CalleeDescriptions) {
    const RuleCallRows rows = calls_of("super().run()\nhandlers[0](event)\n");
    ASSERT_EQ(rows.first.size(), 3u);
    // Named arrays, so that the expected parts outlive the comparisons that use them.
    const std::string_view handlers[] = {"handlers"};
    const std::string_view super[] = {"super"};
    // The call inside `super().run` cuts the chain: only run remains as a name, with no receiver
    // and no parts.
    EXPECT_EQ(rows.first[0].callee, (QualifiedReferenceRow{"attribute", "run", "run", {}, {}}));
    EXPECT_EQ(rows.first[1].callee,
              (QualifiedReferenceRow{"subscript", {}, "handlers", {}, handlers}));
    EXPECT_EQ(rows.first[2].callee, (QualifiedReferenceRow{"name", "super", "super", {}, super}));
    EXPECT_EQ(rows.first[2].callee_name, "super");
    // The subscript has the terminal name handlers but no dotted name, and it gets no callee name
    // either.
    EXPECT_EQ(rows.first[1].callee_name, std::nullopt);
}

}  // namespace
}  // namespace tovra::facts::families::rule_call
