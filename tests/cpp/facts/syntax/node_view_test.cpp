#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "facts/parsing/parse_strict.hpp"
#include "facts/positions/models.hpp"
#include "facts/syntax/breadth.hpp"
#include "facts/syntax/children.hpp"
#include "facts/syntax/enumerate_nodes.hpp"
#include "facts/syntax/nodes.hpp"
#include "facts/syntax/start_of.hpp"

namespace tovra::facts::syntax {
namespace {

namespace ps = platform::python_syntax;
using ::testing::ElementsAreArray;

// The nodes of a module as "Kind line:column-line:column" (or "Kind" without a span).
std::vector<std::string> listed(const std::string& source) {
    const auto nodes = enumerate_nodes(source, 3, 14);
    EXPECT_TRUE(nodes.ok()) << source << ": " << (nodes.ok() ? "" : nodes.error().message);
    std::vector<std::string> out;
    if (!nodes.ok()) {
        return out;
    }
    for (const auto& node : nodes.value()) {
        std::string line(node.kind);
        if (node.span) {
            const auto& s = *node.span;
            line += " " + std::to_string(s.start_line) + ":" + std::to_string(s.start_column) +
                    "-" + std::to_string(s.end_line) + ":" + std::to_string(s.end_column);
        }
        out.push_back(line);
    }
    return out;
}

struct ViewCase {
    const char* what;
    std::string source;
    std::vector<std::string> nodes;
};

TEST(EnumerateNodes, ListsThePythonShapes) {
    const ViewCase cases[] = {
        {"empty source", "", {"Module"}},
        {"no context nodes",
         "x = 1",
         {"Module", "Assign 1:0-1:5", "Name 1:0-1:1", "Constant 1:4-1:5"}},
        {"elif chain nested as Python nests it, the elif spanning to the end of the else",
         "if a:\n    x\nelif b:\n    y\nelse:\n    z\n",
         {"Module", "If 1:0-6:5", "Name 1:3-1:4", "Expr 2:4-2:5", "If 3:0-6:5", "Name 2:4-2:5",
          "Name 3:5-3:6", "Expr 4:4-4:5", "Expr 6:4-6:5", "Name 4:4-4:5", "Name 6:4-6:5"}},
        {"two elifs without else",
         "if a: x\nelif b: y\nelif c: z\n",
         {"Module", "If 1:0-3:9", "Name 1:3-1:4", "Expr 1:6-1:7", "If 2:0-3:9", "Name 1:6-1:7",
          "Name 2:5-2:6", "Expr 2:8-2:9", "If 3:0-3:9", "Name 2:8-2:9", "Name 3:5-3:6",
          "Expr 3:8-3:9", "Name 3:8-3:9"}},
        {"decorated function starts at def, after a comment line",
         "@d\n# note\n\ndef f(): pass",
         {"Module", "FunctionDef 4:0-4:13", "arguments", "Pass 4:9-4:13", "Name 1:1-1:2"}},
        {"async def starts at async",
         "@d\nasync def f(): pass",
         {"Module", "AsyncFunctionDef 2:0-2:19", "arguments", "Pass 2:15-2:19", "Name 1:1-1:2"}},
        {"parenthesised decorator",
         "@(d)\ndef f(): pass",
         {"Module", "FunctionDef 2:0-2:13", "arguments", "Pass 2:9-2:13", "Name 1:2-1:3"}},
        {"decorator followed by a line continuation",
         "@d\n\\\ndef f(): pass",
         {"Module", "FunctionDef 3:0-3:13", "arguments", "Pass 3:9-3:13", "Name 1:1-1:2"}},
        {"decorated class starts at class",
         "@d\nclass C: pass",
         {"Module", "ClassDef 2:0-2:13", "Pass 2:9-2:13", "Name 1:1-1:2"}},
        {"bare generator argument spans the call's parentheses",
         "f(x for x in y)",
         {"Module", "Expr 1:0-1:15", "Call 1:0-1:15", "Name 1:0-1:1", "GeneratorExp 1:1-1:15",
          "Name 1:2-1:3", "comprehension", "Name 1:8-1:9", "Name 1:13-1:14"}},
        {"generator with its own parentheses",
         "f((x for x in y))",
         {"Module", "Expr 1:0-1:17", "Call 1:0-1:17", "Name 1:0-1:1", "GeneratorExp 1:2-1:16",
          "Name 1:3-1:4", "comprehension", "Name 1:9-1:10", "Name 1:14-1:15"}},
        {"lambda without parameters",
         "lambda: 0",
         {"Module", "Expr 1:0-1:9", "Lambda 1:0-1:9", "arguments", "Constant 1:8-1:9"}},
        {"dict keys before values, no key for **",
         "{**a, 'k': v}",
         {"Module", "Expr 1:0-1:13", "Dict 1:0-1:13", "Constant 1:6-1:9", "Name 1:3-1:4",
          "Name 1:11-1:12"}},
        {"arg spans: closing parenthesis of the annotation, name of *args",
         "def f(a: (int), *args, **kw: str): pass",
         {"Module", "FunctionDef 1:0-1:39", "arguments", "Pass 1:35-1:39", "arg 1:6-1:14",
          "arg 1:17-1:21", "arg 1:25-1:32", "Name 1:10-1:13", "Name 1:29-1:32"}},
        {"parameters and defaults in Python's order",
         "def f(a=1, /, b=2, *c, d=3, e, **g): pass",
         {"Module", "FunctionDef 1:0-1:41", "arguments", "Pass 1:37-1:41", "arg 1:6-1:7",
          "arg 1:14-1:15", "arg 1:20-1:21", "arg 1:23-1:24", "arg 1:28-1:29", "Constant 1:25-1:26",
          "arg 1:33-1:34", "Constant 1:8-1:9", "Constant 1:16-1:17"}},
        {"format spec from its colon, with its own runs and fields",
         "f'{x:>{w}}'",
         {"Module", "Expr 1:0-1:11", "JoinedStr 1:0-1:11", "FormattedValue 1:2-1:10",
          "Name 1:3-1:4", "JoinedStr 1:4-1:9", "Constant 1:5-1:6", "FormattedValue 1:6-1:9",
          "Name 1:7-1:8"}},
        {"empty format spec",
         "f'{x:}'",
         {"Module", "Expr 1:0-1:7", "JoinedStr 1:0-1:7", "FormattedValue 1:2-1:6", "Name 1:3-1:4",
          "JoinedStr 1:4-1:5"}},
        {"literal runs across concatenated parts",
         "'a' f'b{x}c' 'd'",
         {"Module", "Expr 1:0-1:16", "JoinedStr 1:0-1:16", "Constant 1:0-1:7",
          "FormattedValue 1:7-1:10", "Constant 1:10-1:16", "Name 1:8-1:9"}},
        {"plain parts that decode to nothing form no run: an f-string of no values",
         "'' f''",
         {"Module", "Expr 1:0-1:6", "JoinedStr 1:0-1:6"}},
        {"nor when empty parts and empty f-strings alternate",
         "'' f'' '' f''",
         {"Module", "Expr 1:0-1:13", "JoinedStr 1:0-1:13"}},
        {"nor between two empty f-strings",
         "f'' '' f''",
         {"Module", "Expr 1:0-1:10", "JoinedStr 1:0-1:10"}},
        {"nor around an empty f-string",
         "'' f'' ''",
         {"Module", "Expr 1:0-1:9", "JoinedStr 1:0-1:9"}},
        {"nor before a field",
         "'' f'{x}'",
         {"Module", "Expr 1:0-1:9", "JoinedStr 1:0-1:9", "FormattedValue 1:5-1:8", "Name 1:6-1:7"}},
        {"nor after one",
         "f'{x}' ''",
         {"Module", "Expr 1:0-1:9", "JoinedStr 1:0-1:9", "FormattedValue 1:2-1:5", "Name 1:3-1:4"}},
        {"a plain part of a line continuation alone decodes to nothing",
         "'\\\n' f'{x}'",
         {"Module", "Expr 1:0-2:8", "JoinedStr 1:0-2:8", "FormattedValue 2:4-2:7", "Name 2:5-2:6"}},
        {"a run with text spans its empty parts too",
         "'' f'' 'a'",
         {"Module", "Expr 1:0-1:10", "JoinedStr 1:0-1:10", "Constant 1:0-1:10"}},
        {"between two fields",
         "f'{x}' 'a' '' 'b' f'{y}'",
         {"Module", "Expr 1:0-1:24", "JoinedStr 1:0-1:24", "FormattedValue 1:2-1:5",
          "Constant 1:7-1:17", "FormattedValue 1:20-1:23", "Name 1:3-1:4", "Name 1:21-1:22"}},
        {"self-documenting text forms no run",
         "f'a{x=}b'",
         {"Module", "Expr 1:0-1:9", "JoinedStr 1:0-1:9", "Constant 1:2-1:3",
          "FormattedValue 1:3-1:7", "Constant 1:7-1:8", "Name 1:4-1:5"}},
        {"f-string text that is a line continuation alone is no constant",
         "f\"\"\"\\\n{x}abc\"\"\"",
         {"Module", "Expr 1:0-2:9", "JoinedStr 1:0-2:9", "FormattedValue 2:0-2:3",
          "Constant 2:3-2:6", "Name 2:1-2:2"}},
        {"nor between two fields",
         "f'{x}\\\n{y}'",
         {"Module", "Expr 1:0-2:4", "JoinedStr 1:0-2:4", "FormattedValue 1:2-1:5",
          "FormattedValue 2:0-2:3", "Name 1:3-1:4", "Name 2:1-2:2"}},
        {"a line continuation after a doubled brace is left out of the constant",
         "f'{y}{{\\\n'",
         {"Module", "Expr 1:0-2:1", "JoinedStr 1:0-2:1", "FormattedValue 1:2-1:5",
          "Constant 1:5-1:7", "Name 1:3-1:4"}},
        {"a format spec of a line continuation alone has no constant",
         "f'{x:\\\n}'",
         {"Module", "Expr 1:0-2:2", "JoinedStr 1:0-2:2", "FormattedValue 1:2-2:1", "Name 1:3-1:4",
          "JoinedStr 1:4-2:0"}},
        {"in a raw f-string a backslash and a line break are text",
         "rf'\\\n{x}'",
         {"Module", "Expr 1:0-2:4", "JoinedStr 1:0-2:4", "Constant 1:3-2:0",
          "FormattedValue 2:0-2:3", "Name 2:1-2:2"}},
        {"t-string values are not listed",
         "t'{x}'",
         {"Module", "Expr 1:0-1:6", "TemplateStr 1:0-1:6"}},
        {"call arguments: function, positional and starred, then keywords",
         "f(a, *b, k=1, *c, **d)",
         {"Module", "Expr 1:0-1:22", "Call 1:0-1:22", "Name 1:0-1:1", "Name 1:2-1:3",
          "Starred 1:5-1:7", "Starred 1:14-1:16", "keyword 1:9-1:12", "keyword 1:18-1:21",
          "Name 1:6-1:7", "Name 1:15-1:16", "Constant 1:11-1:12", "Name 1:20-1:21"}},
        {"keywords include parentheses around their values",
         "f(a=(1), **(k))",
         {"Module", "Expr 1:0-1:15", "Call 1:0-1:15", "Name 1:0-1:1", "keyword 1:2-1:7",
          "keyword 1:9-1:14", "Constant 1:5-1:6", "Name 1:12-1:13"}},
        {"class bases, keywords, body, decorators, type parameters",
         "@d\nclass C[T](B, metaclass=M): pass",
         {"Module", "ClassDef 2:0-2:32", "Name 2:11-2:12", "keyword 2:14-2:25", "Pass 2:28-2:32",
          "Name 1:1-1:2", "TypeVar 2:8-2:9", "Name 2:24-2:25"}},
        {"type alias with a defaulted parameter",
         "type X[T = (int)] = (list[T])",
         {"Module", "TypeAlias 1:0-1:29", "Name 1:5-1:6", "TypeVar 1:7-1:16", "Subscript 1:21-1:28",
          "Name 1:12-1:15", "Name 1:21-1:25", "Name 1:26-1:27"}},
        {"try with except* handlers",
         "try: pass\nexcept* E as e: pass",
         {"Module", "TryStar 1:0-2:20", "Pass 1:5-1:9", "ExceptHandler 2:0-2:20", "Name 2:8-2:9",
          "Pass 2:16-2:20"}},
        {"patterns",
         "match p:\n case [1, *r] | {'k': _} | C(x, y=None): pass",
         {"Module", "Match 1:0-2:45", "Name 1:6-1:7", "match_case", "MatchOr 2:6-2:39",
          "Pass 2:41-2:45", "MatchSequence 2:6-2:13", "MatchMapping 2:16-2:24",
          "MatchClass 2:27-2:39", "MatchValue 2:7-2:8", "MatchStar 2:10-2:12", "Constant 2:17-2:20",
          "MatchAs 2:22-2:23", "Name 2:27-2:28", "MatchAs 2:29-2:30", "MatchSingleton 2:34-2:38",
          "Constant 2:7-2:8"}},
        {"with items, comprehension and aliases have no span of their own",
         "with a as b: import c.d as e",
         {"Module", "With 1:0-1:28", "withitem", "Import 1:13-1:28", "Name 1:5-1:6",
          "Name 1:10-1:11", "alias 1:20-1:28"}},
        {"a trailing semicolon ends the block, not the statement",
         "def f():\n    g();\n",
         {"Module", "FunctionDef 1:0-2:8", "arguments", "Expr 2:4-2:7", "Call 2:4-2:7",
          "Name 2:4-2:5"}},
        {"multi-byte characters count their bytes",
         "s = '\xc3\xa9'; t = 1",
         {"Module", "Assign 1:0-1:8", "Assign 1:10-1:15", "Name 1:0-1:1", "Constant 1:4-1:8",
          "Name 1:10-1:11", "Constant 1:14-1:15"}},
    };
    for (const ViewCase& c : cases) {
        EXPECT_THAT(listed(c.source), ElementsAreArray(c.nodes)) << c.what;
    }
}

TEST(EnumerateNodes, PassesOnTheParseFailure) {
    const auto nodes = enumerate_nodes("x = (\n", 3, 13);
    ASSERT_FALSE(nodes.ok());
    EXPECT_EQ(nodes.error().line, 1u);
    const auto unexpected = enumerate_nodes("a = 1\nb = = 2\n", 3, 13);
    ASSERT_FALSE(unexpected.ok());
    EXPECT_EQ(unexpected.error().line, 2u);
    EXPECT_EQ(unexpected.error().column, 4u);
}

// ---- expression context
// ------------------------------------------------------------------------------------------

// The nodes of a module that have a context, breadth first, as "Kind line:column Context".
std::vector<std::string> contexts(const std::string& source) {
    const auto parsed = parsing::parse_strict(source, 3, 14);
    EXPECT_TRUE(parsed.ok()) << source;
    std::vector<std::string> out;
    if (!parsed.ok()) {
        return out;
    }
    const positions::LineIndex lines(source);
    for (const ShapeNode& node : breadth_first_from(ShapeNode(parsed.value().module()))) {
        if (const auto context = expression_context(node)) {
            const auto start = start_of(node, lines, source);
            out.push_back(std::string(kind_name(node)) + " " + std::to_string(start.line) + ":" +
                          std::to_string(start.column) + " " + std::string(context_name(*context)));
        }
    }
    return out;
}

// What CPython 3.13's `ast` gives for each source.
TEST(ExpressionContext, IsSetWherePythonSetsIt) {
    const ViewCase cases[] = {
        {"chained assignment: tuple, starred, attribute and subscript targets; their bases load",
         "a, *b = c.d = e[f] = g",
         {"Tuple 1:0 Store", "Attribute 1:8 Store", "Subscript 1:14 Store", "Name 1:21 Load",
          "Name 1:0 Store", "Starred 1:3 Store", "Name 1:8 Load", "Name 1:14 Load",
          "Name 1:16 Load", "Name 1:4 Store"}},
        {"augmented target: only the outermost node stores",
         "a.b.c += d[e][f]",
         {"Attribute 1:0 Store", "Subscript 1:9 Load", "Attribute 1:0 Load", "Subscript 1:9 Load",
          "Name 1:14 Load", "Name 1:0 Load", "Name 1:9 Load", "Name 1:11 Load"}},
        {"annotated targets, with and without a value, parenthesised",
         "a[b]: int = c\n(d): int",
         {"Subscript 1:0 Store", "Name 1:6 Load", "Name 1:12 Load", "Name 2:1 Store",
          "Name 2:5 Load", "Name 1:0 Load", "Name 1:2 Load"}},
        {"for target with nested list and starred",
         "for a, [b, *c] in d: pass",
         {"Tuple 1:4 Store", "Name 1:18 Load", "Name 1:4 Store", "List 1:7 Store",
          "Name 1:8 Store", "Starred 1:11 Store", "Name 1:12 Store"}},
        {"async for and async with targets",
         "async def f():\n    async for a.b in c: pass\n    async with d as [e]: pass",
         {"Attribute 2:14 Store", "Name 2:21 Load", "Name 2:14 Load", "Name 3:15 Load",
          "List 3:20 Store", "Name 3:21 Store"}},
        {"with targets",
         "with a as (b, c), d as e.f: pass",
         {"Name 1:5 Load", "Tuple 1:10 Store", "Name 1:18 Load", "Attribute 1:23 Store",
          "Name 1:11 Store", "Name 1:14 Store", "Name 1:23 Load"}},
        {"comprehension targets and a walrus in a condition",
         "[a for b, c in d if (e := f)]\n{g: h for (i, j) in k}",
         {"Name 1:1 Load", "Name 2:1 Load", "Name 2:4 Load", "Tuple 1:7 Store", "Name 1:15 Load",
          "Tuple 2:10 Store", "Name 2:20 Load", "Name 1:7 Store", "Name 1:10 Store",
          "Name 1:21 Store", "Name 1:26 Load", "Name 2:11 Store", "Name 2:14 Store"}},
        {"del targets, the parts of tuples and lists too; subscript bases and slices load",
         "del a, (b, c), [d.e], f[g:h]",
         {"Name 1:4 Del", "Tuple 1:7 Del", "List 1:15 Del", "Subscript 1:22 Del", "Name 1:8 Del",
          "Name 1:11 Del", "Attribute 1:16 Del", "Name 1:22 Load", "Name 1:16 Load",
          "Name 1:24 Load", "Name 1:26 Load"}},
        {"type alias name", "type A[T] = B", {"Name 1:5 Store", "Name 1:12 Load"}},
        {"patterns: capture names are no expressions, value patterns load",
         "match a:\n case B(c) | d.e: pass",
         {"Name 1:6 Load", "Name 2:6 Load", "Attribute 2:13 Load", "Name 2:13 Load"}},
        {"call arguments and displays load",
         "f(*a, b=[c], **d)\n(e) = [g, *h]",
         {"Name 2:1 Store", "List 2:6 Load", "Name 1:0 Load", "Starred 1:2 Load", "Name 2:7 Load",
          "Starred 2:10 Load", "Name 1:3 Load", "List 1:8 Load", "Name 1:15 Load",
          "Name 2:11 Load", "Name 1:9 Load"}},
        {"f-string fields, lambda bodies and a deleted handler name",
         "x = f'{a.b!r:{c}}'\ny = lambda a: a.b\ntry: pass\nexcept E as e: del e",
         {"Name 1:0 Store", "Name 2:0 Store", "Attribute 2:14 Load", "Name 4:7 Load",
          "Attribute 1:7 Load", "Name 2:14 Load", "Name 4:19 Del", "Name 1:7 Load",
          "Name 1:14 Load"}},
        {"imports have no expressions", "import a.b as c\nfrom d import e", {}},
    };
    for (const ViewCase& c : cases) {
        EXPECT_THAT(contexts(c.source), ElementsAreArray(c.nodes)) << c.what;
    }
}

TEST(ExpressionContext, IsNoneForOtherNodes) {
    const auto parsed = parsing::parse_strict("x = f(1) + y.z\n", 3, 13);
    ASSERT_TRUE(parsed.ok());
    std::vector<std::string> without;
    for (const ShapeNode& node : breadth_first_from(ShapeNode(parsed.value().module()))) {
        if (!expression_context(node)) {
            without.emplace_back(kind_name(node));
        }
    }
    EXPECT_THAT(without, ElementsAreArray({"Module", "Assign", "BinOp", "Call", "Constant"}));
    EXPECT_EQ(context_name(ps::ExpressionContext::store), "Store");
}

// ---- walks
// ---------------------------------------------------------------------------------------

TEST(BreadthFirstWithParents, NumbersEachParentByItsPosition) {
    const auto parsed = parsing::parse_strict("def f(a): return a\nx = 1\n", 3, 13);
    ASSERT_TRUE(parsed.ok());
    const auto walk = breadth_first_with_parents(parsed.value().module());
    std::vector<std::string> kinds;
    for (const ShapeNode& node : walk.nodes) {
        kinds.emplace_back(kind_name(node));
    }
    EXPECT_THAT(kinds, ElementsAreArray({"Module", "FunctionDef", "Assign", "arguments", "Return",
                                         "Name", "Constant", "arg", "Name"}));
    const std::vector<std::uint32_t> parents{NodesWithParents::kNoParent, 0, 0, 1, 1, 2, 2, 3, 4};
    EXPECT_THAT(walk.parents, ElementsAreArray(parents));
    EXPECT_THAT(walk.nodes,
                ElementsAreArray(breadth_first_from(ShapeNode(parsed.value().module()))));
}

TEST(BreadthFirstWithParents, KeysEachNodeByItsKind) {
    const auto parsed = parsing::parse_strict(
        "def f(a):\n    if a: pass\n    elif a: return [x for x in a]\ng(y for y in z)\n", 3, 13);
    ASSERT_TRUE(parsed.ok());
    const auto walk = breadth_first_with_parents(parsed.value().module());
    ASSERT_EQ(walk.keys.size(), walk.nodes.size());
    for (std::uint32_t position = 0; position < walk.nodes.size(); ++position) {
        const ShapeNode& node = walk.nodes[position];
        std::uint8_t key = walk_key::kOther;
        if (node.kind() == ShapeKind::statement) {
            key = walk_key::of(node.statement().kind);
        } else if (node.kind() == ShapeKind::expression) {
            key = walk_key::of(node.expression().kind);
        } else if (node.kind() == ShapeKind::elif_clause) {
            key = walk_key::kElif;
        } else if (node.kind() == ShapeKind::generator_argument) {
            key = walk_key::kGeneratorArgument;
        } else if (node.kind() == ShapeKind::comprehension) {
            key = walk_key::kComprehension;
        }
        EXPECT_EQ(walk.keys[position], key) << kind_name(node) << " at " << position;
        EXPECT_EQ(walk_key::is_name_or_literal(key), ChildCollector::is_leaf(node))
            << kind_name(node) << " at " << position;
    }
}

TEST(BreadthFirstBelow, EqualsTheWalkFromTheNodeForEveryNode) {
    const char* const sources[] = {
        "",
        "x = 1\n",
        "@d(a, b=[c for c in e if c])\ndef f(a: int = (yield), *b, c=lambda: 0) -> g:\n"
        "    if a: return {k: v for k, v in b}\n    elif b: pass\n    else:\n"
        "        try:\n            x = f'{a!r:>{b}}'\n        except E as e: raise\n"
        "    match a:\n        case [1, *r] if r: pass\n        case C(x=y): pass\n"
        "class C[T](B, metaclass=M):\n    def m(self): return sum(x for x in self)\n"
        "    with a as b, c: import os.path as p\n",
        ("for x in y:\n    while z:\n        def g(a=f()):\n"
         "            class K: v = [w for w in a]\n"
         "    else: g(x)\nasync def h():\n    async for q in r: yield q\n"),
    };
    for (const char* source : sources) {
        const auto parsed = parsing::parse_strict(source, 3, 13);
        ASSERT_TRUE(parsed.ok()) << source;
        const auto walk = breadth_first_with_parents(parsed.value().module());
        for (std::uint32_t position = 0; position < walk.nodes.size(); ++position) {
            const auto expected = breadth_first_with_parents(walk.nodes[position]);
            const auto below = breadth_first_below(walk, position);
            EXPECT_EQ(below.nodes, expected.nodes) << source << " at " << position;
            EXPECT_EQ(below.parents, expected.parents) << source << " at " << position;
            EXPECT_EQ(below.keys, expected.keys) << source << " at " << position;
            EXPECT_EQ(below.statements, expected.statements) << source << " at " << position;
            // What each node with children hands down (the places of the others are unset).
            ASSERT_EQ(below.scopes.size(), expected.scopes.size());
            for (std::size_t i = 0; i < expected.keys.size(); ++i) {
                if (!walk_key::is_name_or_literal(expected.keys[i])) {
                    EXPECT_EQ(below.scopes[i + 1], expected.scopes[i + 1]) << source << " at " << i;
                    EXPECT_EQ(below.loops[i + 1], expected.loops[i + 1]) << source << " at " << i;
                }
            }
        }
    }
}

TEST(ChildCollector, RebuildsTheOrelseOfAClauseList) {
    const auto parsed = parsing::parse_strict("if a: pass\nelif b: pass\nelse: x; y\n", 3, 13);
    ASSERT_TRUE(parsed.ok());
    const auto& branch = *parsed.value().module().body.front()->as<ps::If>();
    ChildCollector children;
    children.push_clause_orelse(branch.clauses.first(0));
    EXPECT_EQ(children.size(), 0u);
    children.push_clause_orelse(branch.clauses.subspan(1));  // the else: its two statements
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(kind_name(children[0]), "Expr");
    children.clear();
    children.push_clause_orelse(branch.clauses);  // the elif node, holding the rest
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].kind(), ShapeKind::elif_clause);
    EXPECT_EQ(children[0].elif_clauses().size(), 2u);
    children.collect(children[0]);  // collecting appends: test, body, then the else statements
    EXPECT_EQ(children.size(), 5u);
}

TEST(StartOf, IsTheSpanStartOrTheFirstLine) {
    const std::string source = "x = [a for a in b]\n";
    const auto parsed = parsing::parse_strict(source, 3, 13);
    ASSERT_TRUE(parsed.ok());
    const positions::LineIndex lines(source);
    const auto nodes = breadth_first_from(ShapeNode(parsed.value().module()));
    for (const ShapeNode& node : nodes) {
        const auto start = start_of(node, lines, source);
        if (node.kind() == ShapeKind::module || node.kind() == ShapeKind::comprehension) {
            EXPECT_EQ(start, (positions::LinePosition{1, 0}));
        }
        if (kind_name(node) == "ListComp") {
            EXPECT_EQ(start, (positions::LinePosition{1, 4}));
        }
    }
}

}  // namespace
}  // namespace tovra::facts::syntax
