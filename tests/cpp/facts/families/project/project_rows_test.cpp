/*
 * Checks two lists drawn from a Python module: its functions, each with whether the return
 * annotation promises a result, and the calls whose result is thrown away. rows_of computes them
 * by visiting each function and has them compared with what the program finds through its table of
 * definitions, so a source tests both ways at once. Whether a call is listed depends on the names
 * at module level and on what the enclosing function binds.
 */
#include "facts/families/project/extract_project.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "facts/families/parsed_source.hpp"
#include "facts/program/program_handle.hpp"

namespace tovra::facts::families::project {
namespace {

using ::testing::ElementsAreArray;

// The rows from the visit of each function (the Python function's), checked to be the ones the
// program finds through the lists by kind of its table of definitions (the rules').
ProjectRows rows_of(std::string_view source) {
    ProjectRows rows = ParsedSource(source).extract(project_facts_by_function);
    // A difference between the two ways is recorded as a failure, but the rows of the first are
    // returned either way.
    return same_through_program(source, std::move(rows), [](const auto& program) {
        return extract_project_facts(program);
    });
}

// Each discarded call as "line:column qualifier.callee" ("-" for no qualifier).
std::vector<std::string> calls_of(std::string_view source) {
    std::vector<std::string> out;
    // Ranging over a data member keeps the whole temporary alive for the loop; a function
    // returning a reference into it would not, before C++23.
    for (const DiscardedCallRow& row : rows_of(source).discarded_calls) {
        // No qualifier means a function of the module itself. For an imported one the real module
        // and name appear: go from "from pkg.mod import run as go" prints as pkg.mod.run.
        out.push_back(std::to_string(row.line) + ":" + std::to_string(row.column) + " " +
                      row.qualifier.value_or("-") + "." + row.callee);
    }
    return out;
}

TEST(ProjectRows, MeaningfulResultFromTheAnnotationAlone) {
    // None, NoReturn and Never promise nothing, and neither does a missing annotation. A dotted
    // name goes by its last part with no import needed: t.Never counts though t is unknown. Quoted
    // text is taken as it stands, so ' None' with its leading space and 'None.' are meaningful, as
    // is an f-string.
    const std::pair<std::string_view, bool> cases[] = {
        {"", false},
        {" -> None", false},
        {" -> NoReturn", false},
        {" -> typing.NoReturn", false},
        {" -> t.Never", false},
        {" -> 'None'", false},
        {" -> 'typing.NoReturn'", false},
        {" -> 'a.b.Never'", false},
        {" -> int", true},
        {" -> Optional[int]", true},
        {" -> int | None", true},
        {" -> list[None]", true},
        {" -> 'Optional[None]'", true},
        {" -> ' None'", true},
        {" -> ''", true},
        {" -> 'None.'", true},
        {" -> f'None'", true},
        {" -> 1", true},
    };
    for (const auto& [annotation, meaningful] : cases) {
        const std::string source = "def f()" + std::string(annotation) + ": pass\n";
        const ProjectRows rows = rows_of(source);
        ASSERT_EQ(rows.functions.size(), 1u) << source;
        EXPECT_EQ(rows.functions[0].meaningful_result, meaningful) << source;
    }
}

TEST(ProjectRows, ModuleLevelFunctionsInBodyOrder) {
    // Only b and a stand directly in the module body; the method, the function under if and the
    // inner one are left out. An async function keeps its place in source order.
    const ProjectRows rows = rows_of(
        "async def b() -> int: pass\nclass C:\n    def m(self): pass\n"
        "if x:\n    def hidden(): pass\ndef a():\n    def inner(): pass\n");
    EXPECT_EQ(rows.functions, (std::vector<ProjectFunctionRow>{{"b", true}, {"a", false}}));
}

struct Case {
    std::string_view what;
    std::string_view source;
    std::vector<std::string> calls;
};

TEST(ProjectRows, DiscardedCalls) {
    // A name stored anywhere in a function, by assignment, loop, with or comprehension, hides the
    // module function throughout it, even above the store: c calls fetch() before its for loop
    // binds fetch, and gives no row. For a from import the bound name decides: run = 1 does not
    // hide go, though run is the name imported.
    const Case cases[] = {
        {"a module function, wherever it is defined",
         "def main():\n    fetch()\n    main()\ndef fetch() -> int: pass",
         {"2:4 -.fetch", "3:4 -.main"}},
        {"parameters and names the function binds hide it, at any depth",
         "def fetch(): pass\ndef a(fetch): fetch()\ndef b():\n    fetch = make()\n    fetch()\n"
         "def c():\n    fetch()\n    if x:\n        for fetch in items: pass\n"
         "def d():\n    fetch()\n    def inner():\n        with x as fetch: pass\n"
         "def e():\n    fetch()\n    [0 for fetch in y]\n",
         {}},
        {"what one function binds hides nothing in the next",
         "def fetch(): pass\ndef a(fetch): fetch()\ndef b():\n    fetch()\n"
         "def c():\n    fetch = 1\n    fetch()\ndef d(): fetch()",
         {"4:4 -.fetch", "8:9 -.fetch"}},
        {"names bound otherwise do not hide it",
         "def fetch(): pass\ndef a():\n    fetch()\n    import fetch\n    try: pass\n"
         "    except E as fetch: pass\n    def fetch(): pass\n",
         {"3:4 -.fetch"}},
        {"from imports: the imported name, not its alias; relative ones are not seen",
         "from pkg.mod import run as go, other\nfrom .mod import near\n"
         "def main():\n    go()\n    other()\n    near()\n    run()",
         {"4:4 pkg.mod.run", "5:4 pkg.mod.other"}},
        {"what hides a from import is its bound name, stored anywhere below the definition, "
         "nested parameters aside",
         "from m import run as go, stop\ndef a():\n    go()\n    run = 1\n"
         "def b(x=(go := 1)):\n    go()\n    stop()\n"
         "@wrap(stop := 2)\ndef c():\n    stop()\n    go()\n    def inner(go): pass\n",
         {"3:4 m.run", "7:4 m.stop", "11:4 m.run"}},
        {"a module function comes before a from import",
         "from m import fetch\ndef fetch(): pass\ndef main(): fetch()",
         {"3:12 -.fetch"}},
        {"module imports: aliased, plain; dotted without alias binds nothing here; parameters do "
         "not"
         " hide them",
         "import pkg.tools as t, os\nimport pkg.tools\n"
         "def main(os):\n    t.build()\n    os.remove(p)\n    pkg.tools.build()\n    t.a.b()",
         {"4:4 pkg.tools.build", "5:4 os.remove"}},
        {"only bare statements: awaited calls too, at the await",
         "def fetch(): pass\nasync def main():\n    await fetch()\n    x = fetch()\n"
         "    return fetch()\n    print(fetch())\n    fetch().strip()\n    x = await fetch()",
         {"3:4 -.fetch"}},
        {"calls in the arguments of a discarded call are not looked at",
         "def fetch(): pass\ndef main(): fetch(fetch())",
         {"2:12 -.fetch"}},
        {"nested blocks in order; nested functions, classes and lambdas are not entered",
         "def f(): pass\ndef main():\n    if a:\n        f()\n    elif b:\n        f()\n"
         "    else:\n        f()\n    for x in y:\n        f()\n    try:\n        f()\n"
         "    except E:\n        f()\n    finally:\n        f()\n    match v:\n"
         "        case 1:\n            f()\n    def inner(): f()\n    class C:\n        f()\n"
         "    g = lambda: f()\n    with w:\n        f()\n",
         {"4:8 -.f", "6:8 -.f", "8:8 -.f", "10:8 -.f", "12:8 -.f", "14:8 -.f", "16:8 -.f",
          "19:12 -.f", "25:8 -.f"}},
        {"module level calls, methods and unknown names give nothing",
         "def f(): pass\nf()\nclass C:\n    def m(self): f()\ndef main():\n    unknown()\n"
         "    f()()\n    x[0]()",
         {}},
        {"imports below the module body are not seen",
         "if TYPE_CHECKING:\n    from m import g\ndef main():\n    from n import h\n    g()\n    "
         "h()",
         {}},
    };
    for (const Case& c : cases) {
        // The text in what names the failing case, and EXPECT lets the later ones still run.
        EXPECT_THAT(calls_of(c.source), ElementsAreArray(c.calls)) << c.what;
    }
}

TEST(ProjectRows, ThroughTheProgramAndOnLongChains) {
    std::string source = "def f(): pass\ndef main():\n    f()\n    x = f";
    for (int i = 0; i < 10000; ++i) {
        // Builds f().a().a and so on, ten thousand calls deep; as the result is assigned to x, it
        // adds no row.
        source += "().a";
    }
    source += "\n" + std::string("    if a: f()\n");
    for (int i = 0; i < 3000; ++i) {
        // Each elif sits in the else part of the one before, so the calls nest up to three
        // thousand levels down and still have to be collected.
        source += "    elif a: f()\n";
    }
    const auto program = program::ProgramHandle::parse(source, 3, 13);
    ASSERT_TRUE(program);
    // One plain call, one under if and 3000 under elif make 3002.
    EXPECT_EQ(program.value().project_rows().discarded_calls.size(), 3002u);
    EXPECT_EQ(program.value().project_rows(), rows_of(source));
}

}  // namespace
}  // namespace tovra::facts::families::project
