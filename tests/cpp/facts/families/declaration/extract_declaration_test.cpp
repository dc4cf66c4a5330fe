/*
 * Checks what is gathered about a module's top level: a flagged row per statement, facts about
 * `__all__`, imports and calls, and the positions of classes and type declarations. One extraction
 * yields all of it, and each test looks at one part of the result. Some parts see only statements
 * directly in the module body, while others search every depth, breadth first. The expected order
 * therefore follows the source in some tests and nesting depth in others.
 */
#include "facts/families/declaration/extract_declaration.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facts/families/parsed_source.hpp"
#include "facts/program/program_handle.hpp"

namespace tovra::facts::families::declaration {
namespace {

using Positions = std::vector<LinePosition>;

// The parse is a temporary that ends with this return, so the returned rows have to stand on their
// own.
ModuleDeclarationRows declarations_of(std::string_view source) {
    return ParsedSource(source).extract(extract_module_declarations);
}

std::string join(const std::vector<std::string>& names) {
    std::string joined;
    for (const auto& name : names) {
        // The comma goes in front of every name but the first, which is recognised by the text
        // still being empty.
        joined += (joined.empty() ? "" : ",") + name;
    }
    return joined;
}

// A statement row in a few words: "line:column", its set flags, then its names.
std::string describe(const ModuleStatementRow& row) {
    std::string text = std::to_string(row.line) + ":" + std::to_string(row.column);
    // Flags are written in the order of this table whatever the statement, so expected strings
    // have to list them the same way: `model dataclass`, never the reverse.
    const std::pair<bool, const char*> flags[] = {
        {row.is_import, "import"},
        {row.is_assignment, "assign"},
        {row.is_type_statement, "type"},
        {row.is_type_checking_imports, "tc-imports"},
        {row.is_model_class, "model"},
        {row.is_type_class, "typeclass"},
        {row.is_exception_class, "exception"},
        {row.has_dataclass_decorator, "dataclass"},
        {row.is_string_expression, "string"},
        {row.assigns_all, "all"},
        {row.is_rule_function, "rule"},
        {row.is_nonexecuting_guard, "guard"},
    };
    for (const auto& [set, name] : flags) {
        if (set) {
            text += std::string(" ") + name;
        }
    }
    if (!row.names.empty()) {
        text += " names=" + join(row.names);
    }
    // Function and class names are optional, and nothing is written for statements that have none.
    if (row.function_name) {
        text += " def=" + *row.function_name;
    }
    if (row.class_name) {
        text += " class=" + *row.class_name;
    }
    return text;
}

// Turns each row into its short description, so that a failing case prints readable text instead
// of a row of flags.
std::vector<std::string> statements_of(std::string_view source) {
    std::vector<std::string> described;
    for (const auto& row : declarations_of(source).statements) {
        described.push_back(describe(row));
    }
    return described;
}

// An opening docstring gets no row, while a later string statement does. Unpacking such as `a, b =
// 1, 2` is an assignment without names, and `x += 1` is none at all. The import flag for
// `TYPE_CHECKING` needs a body of imports alone and no `elif` or `else`, but accepts
// `typing.TYPE_CHECKING`. The guard flag is the other way round: it wants the bare name and
// ignores what the branches hold. Decorated definitions are placed at `def`, `async` or `class`.
TEST(ModuleDeclarations, StatementRowsAndTheirFlags) {
    using Rows = std::vector<std::string>;
    const std::pair<std::string, Rows> cases[] = {
        {"", {}},
        {"\"\"\"Doc.\"\"\"\n", {}},
        {"pass\n", {"1:0"}},
        {"'''Doc.'''\n'late'\n", {"2:0 string"}},
        {"'a' 'b'\n'c' 'd'\n", {"2:0 string"}},
        // Only string literals are docstrings: f-strings and bytes are ordinary expressions.
        {"f'doc'\nb'doc'\n", {"1:0", "2:0"}},
        {"x = y = 1\na, b = 1, 2\n__all__: list[str] = []\nx += 1\nz: int\n",
         {"1:0 assign names=x,y", "2:0 assign", "3:0 assign all names=__all__", "4:0",
          "5:0 assign names=z"}},
        {"import os\nfrom . import x\n", {"1:0 import", "2:0 import"}},
        {"type X = int\n", {"1:0 type"}},
        {"if typing.TYPE_CHECKING:\n    import a\n", {"1:0 tc-imports"}},
        {"if TYPE_CHECKING:\n    import a\n    from b import c\n", {"1:0 tc-imports guard"}},
        {"if TYPE_CHECKING:\n    import a\nelse:\n    a = None\n", {"1:0 guard"}},
        {"if TYPE_CHECKING:\n    import a\nelif x:\n    import b\n", {"1:0 guard"}},
        {"if TYPE_CHECKING:\n    x: int\n", {"1:0 guard"}},
        {"if t.TYPE_CHECKING[0]:\n    import a\n", {"1:0 tc-imports"}},
        {"if __name__ == '__main__':\n    main()\nelse:\n    x()\n", {"1:0 guard"}},
        {"@dataclass\nclass P:\n    x: int\n", {"2:0 model dataclass class=P"}},
        {"class E(Enum): pass\nclass _E(IntEnum): pass\n",
         {"1:0 typeclass class=E", "2:0 typeclass class=_E"}},
        {"class Failed(Exception): pass\n", {"1:0 exception class=Failed"}},
        {"@rule\n# comment\n  \ndef check(): pass\n", {"4:0 rule def=check"}},
        {"@x\nasync def f(): pass\n", {"2:0 def=f"}},
        {"for x in y: pass\nwith a: pass\n", {"1:0", "2:0"}},
    };
    for (const auto& [source, rows] : cases) {
        EXPECT_EQ(statements_of(source), rows) << source;
    }
}

// Adjacent string literals form one docstring, but f-strings and bytes are no docstrings, so a
// module with just one of those is not empty. The count covers classes standing directly in the
// module: `A` and `B` make 2, while `C` in a class and `D` under an `if` are left out.
TEST(ModuleDeclarations, EmptyOrDocstringOnlyAndClassCount) {
    const std::tuple<std::string, bool, std::uint32_t> cases[] = {
        {"", true, 0},
        {"\"\"\"Doc.\"\"\"\n", true, 0},
        {"'a' 'b'\n", true, 0},
        {"pass\n", false, 0},
        {"f'doc'\n", false, 0},
        {"b'doc'\n", false, 0},
        {"'''Doc.'''\nimport os\n", false, 0},
        {"class A: pass\nclass B:\n    class C: pass\nif x:\n    class D: pass\n", false, 2},
    };
    for (const auto& [source, empty, classes] : cases) {
        const auto rows = declarations_of(source);
        EXPECT_EQ(rows.is_empty_or_docstring_only, empty) << source;
        EXPECT_EQ(rows.top_level_class_count, classes) << source;
    }
}

TEST(ModuleDeclarations, AllAssignmentsInBodyOrder) {
    const auto rows = declarations_of(
        "'''Doc.'''\n__all__ = []\nx = 1\nif y:\n    __all__ = ['y']\n__all__: list = []\n"
        "a = __all__ = b = ()\n__all__ += ['z']\n");
    EXPECT_EQ(rows.all_assignments, (Positions{{2, 0}, {6, 0}, {7, 0}}));
}

// A pure re-export needs both an import other than from `__future__` and an assignment to
// `__all__`, with nothing else beside them but strings. `from .__future__` is relative and so an
// ordinary import. Extending `__all__` with `+=`, or assigning it under an `if`, already breaks
// the rule.
TEST(ModuleDeclarations, PureReexport) {
    const std::pair<std::string, bool> cases[] = {
        {"from __future__ import annotations\nfrom .a import x\n__all__ = ['x']\n", true},
        {"from __future__ import annotations\nfrom .a import x\n", false},
        {"from __future__ import annotations\n__all__ = ['x']\n", false},
        {"'''Doc.'''\nimport a\n'note'\n__all__ = ['a']\n", true},
        {"import a\n__all__ = ['a']\n__all__ += ['b']\n", false},
        {"import a\n__all__ = ['a']\ndef f(): pass\n", false},
        {"import a\n__all__ = ['a']\nVERSION = 1\n", false},
        {"import a\nif x:\n    __all__ = ['a']\n", false},
        {"import a\nx = __all__ = ['a']\n", true},
        {"from .__future__ import x\n__all__ = ['x']\n", true},
        {"", false},
    };
    for (const auto& [source, expected] : cases) {
        EXPECT_EQ(declarations_of(source).is_pure_reexport, expected) << source;
    }
}

TEST(ModuleDeclarations, ImportTimeCallsInSourceOrder) {
    const std::string source =
        "setup()\n"                     // 1
        "x = f()\n"                     // 2
        "class C:\n"                    // 3
        "    register()\n"              // 4
        "    def m(self):\n"            // 5
        "        inner()\n"             // 6
        "if TYPE_CHECKING:\n"           // 7
        "    guarded()\n"               // 8
        "elif cond:\n"                  // 9
        "    chosen()\n"                // 10
        "else:\n"                       // 11
        "    fallback()\n"              // 12
        "if __name__ == '__main__':\n"  // 13
        "    main()\n"                  // 14
        "for i in x:\n"                 // 15
        "    loop()\n"                  // 16
        "else:\n"                       // 17
        "    after_loop()\n"            // 18
        "try:\n"                        // 19
        "    attempt()\n"               // 20
        "except E:\n"                   // 21
        "    handle()\n"                // 22
        "finally:\n"                    // 23
        "    done()\n"                  // 24
        "with ctx:\n"                   // 25
        "    app.run()\n"               // 26
        "match v:\n"                    // 27
        "    case 1:\n"                 // 28
        "        matched()\n"           // 29
        "await f()\n"                   // 30
        "lambda: g()\n"                 // 31
        "async def main():\n"           // 32
        "    run()\n"                   // 33
        "if cond:\n"                    // 34
        "    ordinary()\n"              // 35
        "elif TYPE_CHECKING:\n"         // 36
        "    skipped()\n"               // 37
        "elif other:\n"                 // 38
        "    later()\n"                 // 39
        "while False:\n"                // 40
        "    f()(1)\n";                 // 41
    const Positions expected = {{1, 0},  {4, 4},  {10, 4}, {12, 4}, {16, 4}, {18, 4}, {20, 4},
                                {22, 4}, {24, 4}, {26, 4}, {29, 8}, {35, 4}, {39, 4}, {41, 4}};
    EXPECT_EQ(declarations_of(source).import_time_calls, expected);
}

TEST(ModuleDeclarations, LongElifChains) {
    std::string source = "if a:\n    pass\n";
    for (int i = 0; i < 10000; ++i) {
        source += "elif a:\n    pass\n";
    }
    source += "else:\n    last()\n";
    EXPECT_EQ(declarations_of(source).import_time_calls, (Positions{{20004, 4}}));
}

// The module imported from must have `main` as a whole part of its dotted path: `app.main.cli`
// matches, `mainly` and `app.domain` do not. Importing `main` itself gives no name, and neither
// does an import nested under `if`.
TEST(ModuleDeclarations, MainEntryNames) {
    const auto rows = declarations_of(
        "from app.main import run, run\n"
        "from .main import x as y\n"
        "from main import *\n"
        "from app.main.cli import go\n"
        "from . import main\n"
        "import main\n"
        "from mainly import z\n"
        "from app.domain import w\n"
        "if x:\n"
        "    from main import nested\n");
    // Names are those bound by the import, so `x as y` gives `y`. Repeats are kept, and a star
    // import is listed as `*`.
    EXPECT_EQ(rows.main_entry_names, (std::vector<std::string>{"run", "run", "y", "*", "go"}));
}

// The search covers the whole definition, with its decorators, defaults, nested functions and
// lambdas.
TEST(ModuleDeclarations, MainCallsBreadthFirstBelowTheFirstMain) {
    const auto simple = declarations_of("def main():\n    run()\n    self.stop()\n");
    // Only a callee that is a plain name is recorded; `self.stop()` keeps its position but has no
    // name.
    EXPECT_EQ(simple.main_calls, (std::vector<NamedCallRow>{{"run", 2, 4}, {std::nullopt, 3, 4}}));

    const auto nested = declarations_of(
        "@deco(a())\n"
        "def main(x=default()):\n"
        "    def inner():\n"
        "        deep()\n"
        "    outer(lambda: lam())\n");
    EXPECT_EQ(nested.main_calls, (std::vector<NamedCallRow>{{"deco", 1, 1},
                                                            {"default", 2, 11},
                                                            {"outer", 5, 4},
                                                            {"a", 1, 6},
                                                            {"deep", 4, 8},
                                                            {"lam", 5, 18}}));

    const auto first = declarations_of(
        "class X:\n    def main(): a()\nasync def main():\n    b()\ndef main():\n    c()\n");
    // A method named `main` does not count, an async function does, and the second top-level
    // `main` is ignored.
    EXPECT_EQ(first.main_calls, (std::vector<NamedCallRow>{{"b", 4, 4}}));
    EXPECT_TRUE(declarations_of("def run():\n    go()\n").main_calls.empty());
}

// Classes inside functions and other classes are found as well, and the position is that of
// `class`, not of a decorator above it.
TEST(ModuleDeclarations, ModelAndExceptionClassesAtAnyDepthBreadthFirst) {
    const auto rows = declarations_of(
        "class Outer(BaseModel):\n"                 // 1
        "    class InnerError(Exception):\n"        // 2
        "        pass\n"                            // 3
        "def f():\n"                                // 4
        "    class LocalError(ValueError): pass\n"  // 5
        "    @dataclass\n"                          // 6
        "    class Local: pass\n"                   // 7
        "class Top(Exception): pass\n");            // 8
    EXPECT_EQ(rows.model_classes, (Positions{{1, 0}, {7, 4}}));
    EXPECT_EQ(rows.exception_classes, (Positions{{8, 0}, {2, 4}, {5, 4}}));
}

TEST(ModuleDeclarations, TypeDeclarationsClassesThenAliasesByKind) {
    const auto rows = declarations_of(
        "class _Color(Enum): pass\n"               // 1
        "Alias: TypeAlias = int\n"                 // 2
        "_Id = NewType('_Id', int)\n"              // 3
        "type T = int\n"                           // 4
        "type _U = int\n"                          // 5
        "_T: TypeAlias = int\n"                    // 6
        "Ann: Final = typing.NewType('A', int)\n"  // 7
        "def f():\n"                               // 8
        "    Inner = NewType('Inner', str)\n"      // 9
        "class Shape(Protocol): pass\n"            // 10
        "x = NewType[int]('x')\n"                  // 11
        "a.b = c[0] = NewType('N', int)\n"         // 12
        "y = new.NewType.other('y')\n");           // 13
    const std::vector<TypeDeclarationRow> expected = {
        {1, 0, true},  {10, 0, false}, {3, 0, false}, {12, 0, false},
        {9, 4, false}, {2, 0, false},  {7, 0, false}, {4, 0, false},
    };
    EXPECT_EQ(rows.type_declarations, expected);
}

}  // namespace
}  // namespace tovra::facts::families::declaration
