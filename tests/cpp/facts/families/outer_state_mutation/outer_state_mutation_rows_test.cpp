/*
 * Checks which places in a Python source extract_outer_state_mutations reports as changing state
 * that lives outside the function. Most tests go through reported, which turns the row offsets
 * back into source text, so a case lists the expected snippets in row order. One test looks at the
 * raw positions and at the same rows obtained through ProgramHandle. The others vary the size of
 * the function and the depth of the nesting, where the answers must stay the same.
 */
#include "facts/families/outer_state_mutation/extract_outer_state_mutation.hpp"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "facts/families/parsed_source.hpp"
#include "facts/program/program_handle.hpp"

namespace tovra::facts::families::outer_state_mutation {
namespace {

using ::testing::ElementsAreArray;

// The source text of each reported range, in row order.
std::vector<std::string> reported(std::string_view source) {
    // Has to stay alive through the loop, which reads both its program and its source text.
    const ParsedSource parsed(source);
    std::vector<std::string> out;
    for (const positions::SourceRangeRow& row :
         extract_outer_state_mutations(parsed.program)) {
        // The end offset is exclusive, so the difference is the length. Each snippet is stored as
        // a string of its own, independent of the parsed source that goes away on return.
        out.emplace_back(parsed.source().substr(row.start_offset, row.end_offset - row.start_offset));
    }
    return out;
}

struct Case {
    // Shown on failure, and worded to complete the name of the test.
    std::string_view what;
    std::string_view source;
    // Compared with order and length, so an extra or repeated row fails the case. An empty list
    // means nothing may be reported.
    std::vector<std::string> reported;
};

TEST(OuterStateMutations, WhatChangesOuterState) {
    // A change counts when its leftmost name belongs to the module or an enclosing function, or is
    // declared global or nonlocal. Rows come by kind: assignments, then deletions, then calls,
    // which is why total stands before items.append(1) although it is written later. A statement
    // gives at most one row: in x = B.y = A[1] = 3 the local x is skipped and B.y is taken, and
    // the del reports B['j'] but not A[0].
    const Case cases[] = {
        {"an item of a module-level name", "CACHE = {}\ndef f(): CACHE['k'] = 1", {"CACHE['k']"}},
        {"not when the function binds the name, even after the statement",
         "CACHE = {}\ndef f(CACHE): CACHE['k'] = 1\ndef g():\n    CACHE['k'] = 1\n    CACHE = {}\n"
         "def h():\n    CACHE.x = 1\n    for CACHE in y: pass",
         {}},
        {"module-level imports are no module state; a name bound otherwise is",
         "import os\ndef f(): os.environ['X'] = '1'", {}},
        {"a module-level binding of the imported name is",
         "import os\nos = make()\ndef f(): os.environ['X'] = '1'", {"os.environ['X']"}},
        {"a mutating call: the whole call; other methods are not",
         "REGISTRY = []\ndef f(x):\n    REGISTRY.append(x)\n    REGISTRY.sort()",
         {"REGISTRY.append(x)"}},
        {"declared global: every kind of target that is the name",
         "counter = 0\ndef f():\n    global counter\n    counter += 1\n    counter = 0\n"
         "    del counter\n    (counter := 1)\n    counter: int",
         {"counter", "counter", "counter", "counter", "counter"}},
        {"declared global: tuple targets and loops are not",
         "def f():\n    global counter\n    counter, other = 1, 2\n    for counter in x: pass",
         {}},
        {"enclosing functions: their names, and nonlocal declarations",
         "def f():\n    items = []\n    total = 0\n    def g():\n        nonlocal total\n"
         "        items.append(1)\n        total += 1",
         {"total", "items.append(1)"}},
        {"parameters are local", "def m(self): self.items.append(1)", {}},
        {"class bodies, module level, decorators and defaults are not reported",
         "X = []\nclass C:\n    X.append(1)\nX.append(2)\ndef f():\n    @X.append\n"
         "    def g(a=X.pop()): pass\n",
         {}},
        {"a method is judged in its own scope; class names are no outer names",
         "X = []\nclass C:\n    Y = []\n    def m(self):\n        X.append(1)\n        Y.append(1)",
         {"X.append(1)"}},
        {"a lambda at module level", "REGISTRY = []\nf = lambda: REGISTRY.clear()",
         {"REGISTRY.clear()"}},
        {"lambda parameters are local, their defaults are not in the body",
         "R = []\nf = lambda R: R.clear()\ng = lambda a=R.pop(): 1", {}},
        {"comprehension targets are passed over",
         "d = {}\nDICTS = []\ndef f(): [d.update(x) for d in DICTS]", {}},
        {"kind by kind, not in source order; the first reported target of a statement",
         "A = []\nB = {}\ndef f():\n    A.append(1)\n    B['k'] = 2\n    del B['j'], A[0]\n"
         "    x = B.y = A[1] = 3",
         {"B['k']", "B.y", "B['j']", "A.append(1)"}},
        {"a global statement in one function leaves the others as they were",
         "def f():\n    global g\n    g = 1\ndef h():\n    g = 2\n    k = 3",
         {"g"}},
        {"names bound in nested blocks of the module body are module state; imports in functions"
         " bind locally",
         "if c:\n    A = []\ntry:\n    B = []\nexcept E as C: pass\n"
         "def f():\n    import A\n    A.x = 1\n    B.x = 1\n    C.x = 1",
         {"B.x", "C.x"}},
        {"names bound inside tuple, list and starred targets are local",
         "A = []\nB = []\nC = []\nD = []\ndef f():\n    for (i, [A, *B]) in y: pass\n"
         "    with z as (C,): pass\n    A.x = 1\n    B.x = 1\n    C.x = 1\n    D.x = 1",
         {"D.x"}},
        {"a walrus deep inside an expression binds locally",
         "X = []\nY = []\ndef f():\n    g(h(k=[X := []]))\n    X.append(1)\n    Y.append(1)",
         {"Y.append(1)"}},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(reported(c.source), ElementsAreArray(c.reported)) << c.what;
    }
}

// Small and large functions are judged alike (the names of a small one are compared as they
// are, a large one's are gathered into sets), with and without declarations in the module.
TEST(OuterStateMutations, FunctionsOfEverySize) {
    // These lines follow the generated bindings in the body of f, so in the last case the reported
    // b1 is the earlier b1 = 0. There b2 is unbound with 2 bindings and local with 40, and it must
    // stay unreported in both.
    const Case cases[] = {
        {"a bound name, a parameter and an outer name", "b1.x = 1\np.x = 1\nG.x = 1\n", {"G.x"}},
        {"a declared parameter is no parameter", "global p, G\np.x = 1\nG.x = 1\nb1 = 2\n",
         {"p.x", "G.x"}},
        {"a nonlocal name of an enclosing function", "nonlocal e\ne.x = 1\n", {"e.x"}},
        {"a declared name is reported where the function binds it and where it changes it",
         "global b1\nb1.x = 1\nb2.append(1)\n", {"b1", "b1.x"}},
    };
    // With 2 the function binds b0 and b1, with 40 it binds b0 to b39; the expected rows are the
    // same for both.
    for (const int bindings : {2, 40}) {
        std::string body;
        for (int i = 0; i < bindings; ++i) {
            body += "b" + std::to_string(i) + " = 0\n";
        }
        for (const Case& c : cases) {
            // The body of f, nested in `outer`.
            std::string source = "G = []\ndef outer():\n    e = []\n    def f(p):\n";
            const std::string lines = body + std::string(c.source);
            for (std::size_t at = 0; at < lines.size();) {
                // Each line has to end in a line feed, including the last line of a case. Without
                // one, find gives npos, adding 1 wraps to 0, and the loop would start over and not
                // end.
                const std::size_t end = lines.find('\n', at) + 1;
                source += "        " + lines.substr(at, end - at);
                at = end;
            }
            // The return belongs to outer and closes the body of f by its smaller indentation.
            EXPECT_THAT(reported(source + "    return f\n"), ElementsAreArray(c.reported))
                << c.what << " (" << bindings << " bindings)";
        }
    }
}

TEST(OuterStateMutations, RowsLocateBothEnds) {
    const ParsedSource parsed("X = {}\ndef f():\n    X[\n      1] = 2\n");
    const auto rows = extract_outer_state_mutations(parsed.program);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (positions::SourceRangeRow{3, 4, 20, 4, 8, 31}));
    const auto program = program::ProgramHandle::parse(parsed.source(), 3, 13);
    // Stops the test before value() is used on a failed parse.
    ASSERT_TRUE(program);
    EXPECT_EQ(program.value().outer_state_mutation_rows(), rows);
}

TEST(OuterStateMutations, DeeplyNestedScopesAndLongChains) {
    std::string source = "X = []\n";
    std::string indent;
    // Each function takes one parameter of its own and is nested one space deeper than the last,
    // so p0 belongs to the outermost of 90 functions.
    for (int i = 0; i < 90; ++i) {
        source += indent + "def f" + std::to_string(i) + "(p" + std::to_string(i) + "):\n";
        indent += " ";
    }
    // All changes sit in the innermost function, to which both X and p0 are outer names. The name
    // at the root of the last call is reached only through 10000 attributes.
    source += indent + "X.append(p0)\n" + indent + "p0.x = 1\n" + indent + "X";
    for (int i = 0; i < 10000; ++i) {
        source += ".a";
    }
    source += ".append(1)\n";
    // One row each for the append, the assignment to p0.x and the call at the end of the chain.
    // The 89 functions around the innermost one must not report them again.
    EXPECT_EQ(reported(source).size(), 3u);
}

}  // namespace
}  // namespace tovra::facts::families::outer_state_mutation
