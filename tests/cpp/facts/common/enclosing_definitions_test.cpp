/*
 * Checks which classes, functions and loops surround each node of a Python module, and the lists
 * of node positions grouped by kind. Each test parses a source, walks it breadth first with
 * parents, and builds EnclosingDefinitions from that walk together with the line index and the
 * source text. A position is an index into walk.nodes, so it has meaning only for the walk that
 * the index was built from. Expected orders follow the walk, where shallower nodes come first, and
 * often differ from the order in the source.
 */
#include "facts/common/enclosing_definitions.hpp"

#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "facts/common/function_lookups.hpp"
#include "facts/syntax/breadth.hpp"
#include "platform/python_syntax/parser.hpp"

namespace tovra::facts::common {
namespace {

namespace ps = platform::python_syntax;

std::string names_of(const DefinitionChain& chain) {
    std::string names;
    for (const DefinitionIdentityRow& row : chain) {
        names += (names.empty() ? "" : ",") + std::string(row.name) + "@" + std::to_string(row.line);
    }
    return names;
}

// For each name node of the module, breadth first: its id, the classes and the functions
// around it, the loop flag, and each function around it with the class around that function.
std::vector<std::string> owners_of(const char* text) {
    const ps::ParsedModule parsed = ps::parse_module(text);
    EXPECT_TRUE(parsed.ok()) << text;
    const positions::LineIndex lines(parsed.source());
    const syntax::NodesWithParents walk = syntax::breadth_first_with_parents(parsed.module());
    const EnclosingDefinitions owners(walk, lines, parsed.source());
    std::vector<std::string> found;
    for (std::uint32_t position = 0; position < walk.nodes.size(); ++position) {
        const syntax::ShapeNode& node = walk.nodes[position];
        // A node's shape kind is tested before its expression is asked for; statements and other
        // shapes give a null name and are skipped.
        const auto* name = node.kind() == syntax::ShapeKind::expression
                               ? node.expression().as<ps::Name>()
                               : nullptr;
        if (name == nullptr) {
            continue;
        }
        const DefinitionRef nearest_class = owners.nearest_class(position);
        const DefinitionRef nearest_function = owners.nearest_function(position);
        const DefinitionChain classes = owners.enclosing_classes(position);
        const DefinitionChain functions = owners.enclosing_functions(position);
        // The nearest definition and the chain are two answers to one question: the nearest is
        // absent exactly when the chain is empty, and otherwise equals the chain's first entry.
        EXPECT_EQ(nearest_class.has_value(), !classes.empty());
        EXPECT_TRUE(classes.empty() || nearest_class == classes.front());
        EXPECT_EQ(nearest_function.has_value(), !functions.empty());
        EXPECT_TRUE(functions.empty() || nearest_function == functions.front());
        std::string edges;
        // Adds one "function<class" pair for each function around the node, with "-" where no
        // class is passed for that function.
        owners.for_each_enclosing_function(position, [&](DefinitionRef caller,
                                                         DefinitionRef owner) {
            edges += " " + std::string(caller->name) + "<" + std::string(owner ? owner->name : "-");
        });
        // The entries are built as strings of their own because the parsed module and the walk end
        // with this function.
        found.push_back(std::string(name->id) + " classes=" +
                                  names_of(owners.enclosing_classes(position)) + " functions=" +
                                  names_of(owners.enclosing_functions(position)) +
                                  (owners.has_loop_ancestor(position) ? " loop" : "") + edges);
    }
    return found;
}

TEST(EnclosingDefinitions, ChainsNearestFirstWithTheClassAroundEachFunction) {
    const std::vector<std::string> found = owners_of(
        "a\n"
        "class A:\n"
        "    def m(self):\n"
        "        for i in it:\n"
        "            class B:\n"
        "                def n(): b\n"
        "        c\n");
    // c comes before b although it is written later, because b lies deeper in the tree. b still
    // counts as inside the loop: the class and the function between it and the for do not end the
    // search. In "n<B m<A" each function is paired with its own class, so m gets A and not the
    // nearer B. c follows the loop's body, so it has no loop flag.
    EXPECT_EQ(found,
              (std::vector<std::string>{
                  "a classes= functions=",
                  // The target and the iterable are inside the loop, like its body.
                  "i classes=A@2 functions=m@3 loop m<A",
                  "it classes=A@2 functions=m@3 loop m<A",
                  "c classes=A@2 functions=m@3 m<A",
                  "b classes=B@5,A@2 functions=n@6,m@3 loop n<B m<A",
              }));
}

// Looks at x and y, the two name nodes in the body of m; the parameter self is not a name
// expression.
TEST(EnclosingDefinitions, NodesOfOneDefinitionShareItsChains) {
    const ps::ParsedModule parsed = ps::parse_module("class A:\n    def m(self): x, y\n");
    const positions::LineIndex lines(parsed.source());
    const syntax::NodesWithParents walk = syntax::breadth_first_with_parents(parsed.module());
    const EnclosingDefinitions owners(walk, lines, parsed.source());
    std::vector<DefinitionChain> chains;
    for (std::uint32_t position = 0; position < walk.nodes.size(); ++position) {
        const syntax::ShapeNode& node = walk.nodes[position];
        if (node.kind() == syntax::ShapeKind::expression && node.expression().is<ps::Name>()) {
            chains.push_back(owners.enclosing_classes(position));
        }
    }
    ASSERT_EQ(chains.size(), 2u);
    // Equal begin means that both chains refer to the same stored rows. Comparing contents alone
    // would also accept two equal copies.
    EXPECT_EQ(chains[0].begin(), chains[1].begin());
    EXPECT_EQ(chains[0], (std::vector<DefinitionIdentityRow>{{"A", 1, 0}}));
}

TEST(EnclosingDefinitions, FunctionAndCallPositions) {
    const ps::ParsedModule parsed = ps::parse_module(
        "async def a(): f()\n"
        "def b():\n"
        "    async def c(): g(h())\n"
        "    def d(): pass\n"
        "class E:\n"
        "    def e(self): pass\n");
    const positions::LineIndex lines(parsed.source());
    const syntax::NodesWithParents walk = syntax::breadth_first_with_parents(parsed.module());
    const EnclosingDefinitions owners(walk, lines, parsed.source());
    // The list kept by the index must match the one that a separate helper computes from the same
    // nodes.
    EXPECT_EQ(owners.function_positions(), common::function_positions(walk.nodes));
    std::vector<std::string> functions;
    for (const std::size_t position : owners.function_positions()) {
        functions.emplace_back(walk.nodes[position].statement().as<ps::FunctionDef>()->name);
    }
    // Plain functions come first and async ones after them, each group in walk order. That puts
    // the nested d and e ahead of the top-level async a, so this list is not sorted by position.
    EXPECT_EQ(functions, (std::vector<std::string>{"b", "d", "e", "a", "c"}));
    std::vector<std::string> calls;
    for (const std::uint32_t position : owners.call_positions()) {
        const auto& call = *walk.nodes[position].expression().as<ps::Call>();
        calls.emplace_back(call.func->as<ps::Name>()->id);
    }
    // f lies in a top-level function and g in a nested one, so f is met first; h is an argument of
    // g and comes one level later.
    EXPECT_EQ(calls, (std::vector<std::string>{"f", "g", "h"}));
}

// Every statement and expression listed under its kind, each kind in walk order, against a
// filter over the walk; kinds that the source lacks have empty lists.
TEST(EnclosingDefinitions, PositionsOfEachKindFollowTheWalk) {
    // The source mixes many kinds of statement and expression, so that most of the comparison
    // below works on lists that are not empty.
    const ps::ParsedModule parsed = ps::parse_module(
        "import os\n"
        "from a import b as c\n"
        "x: int = [z for z in f(w) if z] + {1: 2}.get(3)\n"
        "y = x[1:2]\n"
        "async def co(): await co()\n"
        "@dec(arg)\n"
        "def g(p=lambda q: q, *r, **s) -> t:\n"
        "    global x\n"
        "    del x[0]\n"
        "    x.a += p(*r) if p else (yield)\n"
        "    for i in range(3):\n"
        "        while (n := i): break\n"
        "    else:\n"
        "        return f\"{i!r:>{n}}\" + b'' + ...\n"
        "class K(Base, metaclass=M):\n"
        "    def h(self): nonlocal_ = not self; return -nonlocal_ < 2 <= 3\n"
        "    try: pass\n"
        "    except E as e: raise\n"
        "    with open(p) as fh, ctx(): assert fh, 'msg'\n"
        "match v:\n"
        "    case [1, *rest] if rest: pass\n"
        "if a: pass\n"
        "elif b: pass\n"
        "elif any(u for u in (v for v in y) for _ in u if u): pass\n"
        "type T = list[int]\n");
    // Stops the test at once, since the checks below mean something only for a source that parsed.
    ASSERT_TRUE(parsed.ok());
    const positions::LineIndex lines(parsed.source());
    const syntax::NodesWithParents walk = syntax::breadth_first_with_parents(parsed.module());
    const EnclosingDefinitions owners(walk, lines, parsed.source());
    // Adds up the lengths of all the statement and expression lists, for the lower bound checked
    // at the end.
    std::size_t listed = 0;
    // Goes through the kinds by number, from 0 up to Continue. A kind numbered above Continue
    // would not be reached, so the bound has to follow the enumeration; the loop over expressions
    // depends on Slice in the same way.
    for (int kind = 0; kind <= static_cast<int>(ps::StatementKind::Continue); ++kind) {
        std::vector<std::uint32_t> expected;
        for (std::uint32_t position = 0; position < walk.nodes.size(); ++position) {
            const syntax::ShapeNode& node = walk.nodes[position];
            // Statement and expression kinds are numbered separately, so the shape has to match
            // before the number is compared; otherwise a statement could be taken for an
            // expression with the same number.
            if (node.kind() == syntax::ShapeKind::statement &&
                node.statement().kind == static_cast<ps::StatementKind>(kind)) {
                expected.push_back(position);
            }
        }
        // Kinds missing from the source are asked for as well, and must give an empty list.
        const auto found = owners.positions_of(static_cast<ps::StatementKind>(kind));
        EXPECT_EQ(std::vector<std::uint32_t>(found.begin(), found.end()), expected)
            << "statement kind " << kind;
        listed += found.size();
    }
    for (int kind = 0; kind <= static_cast<int>(ps::ExpressionKind::Slice); ++kind) {
        std::vector<std::uint32_t> expected;
        for (std::uint32_t position = 0; position < walk.nodes.size(); ++position) {
            const syntax::ShapeNode& node = walk.nodes[position];
            if (node.kind() == syntax::ShapeKind::expression &&
                node.expression().kind == static_cast<ps::ExpressionKind>(kind)) {
                expected.push_back(position);
            }
        }
        const auto found = owners.positions_of(static_cast<ps::ExpressionKind>(kind));
        EXPECT_EQ(std::vector<std::uint32_t>(found.begin(), found.end()), expected)
            << "expression kind " << kind;
        listed += found.size();
    }
    // The nodes that are neither, each in walk order.
    const std::pair<syntax::ShapeKind, std::span<const std::uint32_t>> others[] = {
        {syntax::ShapeKind::elif_clause, owners.elif_positions()},
        {syntax::ShapeKind::generator_argument, owners.generator_argument_positions()},
        {syntax::ShapeKind::comprehension, owners.comprehension_clause_positions()},
    };
    // These three shapes have accessors of their own, so they are compared by shape kind alone and
    // are not added to the total.
    for (const auto& [kind, found] : others) {
        std::vector<std::uint32_t> expected;
        for (std::uint32_t position = 0; position < walk.nodes.size(); ++position) {
            if (walk.nodes[position].kind() == kind) {
                expected.push_back(position);
            }
        }
        // The span is copied into a vector because std::span has no equality operator.
        EXPECT_EQ(std::vector<std::uint32_t>(found.begin(), found.end()), expected)
            << "shape kind " << static_cast<int>(kind);
        // The source contains elif clauses, a generator passed to any and several comprehensions.
        // Without this check two empty lists would agree and prove nothing.
        EXPECT_FALSE(found.empty()) << "shape kind " << static_cast<int>(kind);
    }
    // Guards the loops above against passing on almost nothing, as they would if the walk itself
    // had come out nearly empty.
    EXPECT_GT(listed, 100U);
    // Comes from (n := i) in the while condition; the next line does the same for "type T".
    EXPECT_FALSE(owners.positions_of(ps::ExpressionKind::NamedExpr).empty());
    EXPECT_FALSE(owners.positions_of(ps::StatementKind::TypeAlias).empty());
    // nonlocal_ in the source is an ordinary variable name, so no nonlocal statement exists and
    // the list must be empty.
    EXPECT_TRUE(owners.positions_of(ps::StatementKind::Nonlocal).empty());
}

}  // namespace
}  // namespace tovra::facts::common
