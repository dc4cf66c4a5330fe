#include "facts/families/annotation/extract_annotation.hpp"

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "facts/families/parsed_source.hpp"
#include "facts/program/program_handle.hpp"
#include "facts/support/annotation_oracle.hpp"

namespace tovra::facts::families::annotation {
namespace {

// The rows of the reference walk, checked to be the ones the program finds through the
// lists by kind of its table of definitions. Their names are views into the parse, which is kept
// until the test program ends.
AnnotationRows rows_of(std::string_view source) {
    static std::deque<ParsedSource> kept;
    const ParsedSource& parsed = kept.emplace_back(source);
    AnnotationRows rows =
        oracles::reference_annotations(parsed.module(), parsed.lines, parsed.source());
    return same_through_program(source, std::move(rows),
                                [](const auto& program) { return extract_annotations(program); });
}

using Named = std::vector<NamedLocationRow>;
using Locals = std::vector<LocalAnnotationRow>;

TEST(ExtractAnnotations, ParametersComeInRowOrderWithTheReceiverExemptOnlyInClasses) {
    struct Case {
        std::string source;
        Named parameters;
        Named returns;
    };
    const Case cases[] = {
        {"", {}, {}},
        // `*args` after the keyword-only parameters; positions at the names, past the stars.
        {"def f(a, b: int, *args, c, **kw): ...",
         {{"a", 1, 6}, {"c", 1, 24}, {"args", 1, 18}, {"kw", 1, 29}},
         {{"f", 1, 0}}},
        {"def f(p, /, q, *, r): ...", {{"p", 1, 6}, {"q", 1, 12}, {"r", 1, 18}}, {{"f", 1, 0}}},
        {"class C:\n    def m(self, x) -> None: ...", {{"x", 2, 16}}, {}},
        {"def m(self, x) -> None: ...", {{"self", 1, 6}, {"x", 1, 12}}, {}},
        {"class C:\n    def m(x, self) -> None: ...", {{"x", 2, 10}, {"self", 2, 13}}, {}},
        {"class C:\n    @staticmethod\n    def m(cls, /) -> None: ...", {}, {}},
        // Anywhere inside a class body, nested functions of methods included.
        {"class C:\n    def m(self) -> None:\n        def inner(cls, y) -> None: ...",
         {{"y", 3, 23}},
         {}},
        // A decorated async function is placed at `async`; dunders need `-> None` too.
        {"class C:\n    @d\n    async def __init__(self): ...", {}, {{"__init__", 3, 4}}},
        {"f = lambda x: x", {}, {}},
    };
    for (const Case& c : cases) {
        const AnnotationRows rows = rows_of(c.source);
        EXPECT_EQ(rows.parameters, c.parameters) << c.source;
        EXPECT_EQ(rows.returns, c.returns) << c.source;
    }
}

TEST(ExtractAnnotations, LocalsAreFirstBindingsInTheInnermostFunction) {
    struct Case {
        std::string source;
        Locals locals;
    };
    const Case cases[] = {
        {"def f(x: int) -> None:\n    y = 1\n    y = 2\n    x = 3\n    z: str = 'a'\n"
         "    z = 'b'\n    _ = g()\n",
         {{"y", 2, 4, true}}},
        {"def f(x) -> None:\n    x = x + 1", {{"x", 2, 4, false}}},
        // `self` and `cls` are declared wherever they stand.
        {"def f(a, self) -> None:\n    self = 1\n    a = 2", {{"a", 3, 4, true}}},
        // Every target of a chained assignment; tuples, attributes and subscripts bind nothing.
        {"def f():\n    a = b = 1\n    c, d = 1, 2\n    e.x = 1\n    e[0] = 1",
         {{"a", 2, 4, false}, {"b", 2, 8, false}}},
        {"def f():\n    n += 1", {{"n", 2, 4, false}}},
        // Loop targets, `with` names, walrus targets and imports declare nothing.
        {"def f():\n    for i in x: pass\n    with g() as w: pass\n    import m\n"
         "    i = w = m = 0",
         {{"i", 5, 4, false}, {"w", 5, 8, false}, {"m", 5, 12, false}}},
        // Lambdas and comprehensions are never entered.
        {"def f():\n    g = lambda: [(z := 1) for z in y]", {{"g", 2, 4, false}}},
        // Blocks in visiting order: the if body, then elif and else; try body, handlers, else,
        // finally.
        {"def f():\n    if a:\n        pass\n    elif b:\n        v = 1\n    else:\n        v = 2\n"
         "    try:\n        pass\n    except E:\n        w = 1\n    else:\n        w = 2\n"
         "    finally:\n        u = 3\n    match s:\n        case 1:\n            t = 's'",
         {{"v", 5, 8, true}, {"w", 11, 8, true}, {"u", 15, 8, true}, {"t", 18, 12, true}}},
        // A nested function starts with its own parameters only.
        {"def f(a: int):\n    def g():\n        a = 1\n    a = 2", {{"a", 3, 8, true}}},
        // Rows in visiting order, the nested function's between its neighbours.
        {"def f():\n    a = 1\n    def g():\n        b = a = 1\n    c = a = 2\n"
         "async def h():\n    d = 0",
         {{"a", 2, 4, true},
          {"b", 4, 8, false},
          {"a", 4, 12, false},
          {"c", 5, 4, false},
          {"d", 7, 4, true}}},
        // In a class inside a function: plain attributes are no locals, annotated ones declare
        // the name for the function (not in an enumeration), nested blocks are the function's.
        {"def f():\n    class C:\n        x: int\n        y = 1\n        if t:\n            z = 2\n"
         "    x = y = 3",
         {{"z", 6, 12, true}, {"y", 7, 8, false}}},
        {"def f():\n    class E(Enum):\n        x: int\n    x = 3", {{"x", 4, 4, true}}},
        // Nothing at module level.
        {"x = 1\nif a:\n    y = 2", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows_of(c.source).locals, c.locals) << c.source;
    }
}

// Python refuses an annotation of a name declared `global` or `nonlocal` in the same scope, and
// decides a name's scope from the whole body of its function or class.
TEST(ExtractAnnotations, NamesDeclaredGlobalOrNonlocalAreNoLocals) {
    struct Case {
        const char* what;
        std::string source;
        Locals locals;
    };
    const Case cases[] = {
        {"global",
         "def load() -> dict:\n    global _cache\n    _cache = {}\n    _cache += 1\n"
         "    return _cache",
         {}},
        {"nonlocal in a nested function, which the outer function binds",
         "def counter():\n    total = 0\n    def add(step):\n        nonlocal total\n"
         "        total = total + 1\n        fresh = step\n    return add",
         {{"total", 2, 4, true}, {"fresh", 6, 8, false}}},
        {"declared after the first assignment, in a nested block",
         "def f():\n    x = 1\n    y = 2\n    if c:\n        for _ in y:\n            global x",
         {{"y", 3, 4, true}}},
        {"several names at once, one of several targets",
         "def f():\n    global a, b\n    a = b = c = 1",
         {{"c", 3, 12, false}}},
        {"a sibling function binds the same name as a local",
         "def load():\n    global _cache\n    _cache = {}\ndef other():\n    _cache = []",
         {{"_cache", 5, 4, false}}},
        {"an inner function's declaration is its own",
         "def f():\n    def g():\n        global x\n        x = 1\n    x = 2",
         {{"x", 5, 4, true}}},
        {"the outer function's too",
         "def f():\n    global x\n    def g():\n        x = 1\n    x = 2",
         {{"x", 4, 8, true}}},
        {"a class inside a function declares for its own body",
         "def f():\n    class C:\n        global y\n        if t:\n            y = 1\n"
         "            z = 2\n    y = 3",
         {{"z", 6, 12, true}, {"y", 7, 4, true}}},
        {"and not for the function's",
         "def f():\n    global y\n    class C:\n        if t:\n            y = 1\n    y = 2",
         {{"y", 5, 12, true}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows_of(c.source).locals, c.locals) << c.what;
    }
    // In a class body, a declared name is no attribute either; at module level a declaration
    // changes nothing (Python accepts the annotation there).
    EXPECT_EQ(rows_of("class C:\n    a = 1\n    global G\n    G = 2\n    G += 3").class_attributes,
              (Named{{"a", 2, 4}}));
    EXPECT_EQ(rows_of("global G\nG = 1").module_variables, (Named{{"G", 2, 0}}));
}

TEST(ExtractAnnotations, LiteralFlagLooksThroughSignsOnly) {
    struct Case {
        std::string value;
        bool literal;
    };
    const Case cases[] = {
        {"-5", true},      {"+-+5", true},  {"1.5", true},    {"2j", true},       {"'s'", true},
        {"'a' 'b'", true}, {"b'x'", true},  {"f'{x}'", true}, {"'a' f'b'", true}, {"True", true},
        {"-False", true},  {"~5", false},   {"not 5", false}, {"None", false},    {"...", false},
        {"t'{x}'", false}, {"(1,)", false}, {"x", false},     {"-x", false},      {"[1]", false},
    };
    for (const Case& c : cases) {
        const Locals locals = rows_of("def f():\n    n = " + c.value).locals;
        ASSERT_EQ(locals.size(), 1u) << c.value;
        EXPECT_EQ(locals[0].is_literal_assignment, c.literal) << c.value;
    }
}

TEST(ExtractAnnotations, ModuleVariablesAreTopLevelPlainAssignments) {
    EXPECT_EQ(rows_of("__all__ = ['x']\nVERSION = '1'\ncount += 1\n_ = 0\nif X:\n    Y = 1\n"
                      "a, b = c.d = b = 1\nZ: int = 0\n__version__ = '1'\n__slots__ = ()\n"
                      "__match_args__ = ()\n")
                  .module_variables,
              (Named{{"VERSION", 2, 0}, {"count", 3, 0}, {"_", 4, 0}, {"b", 7, 13}}));
}

TEST(ExtractAnnotations, ClassAttributesOfEveryClassButEnumerations) {
    struct Case {
        std::string source;
        Named attributes;
    };
    const Case cases[] = {
        {"class E(Enum):\n    A = 1", {}},
        {"class E(enum.StrEnum):\n    A = 'a'", {}},
        {"class E(IntEnum):\n    A = 1", {{"A", 2, 4}}},
        {"class E(metaclass=Enum):\n    A = 1", {{"A", 2, 4}}},
        {"class P:\n    __slots__ = ()\n    __test__ = False\n    __match_args__ = ()\n"
         "    __all__ = 1\n    x = 1\n    x: int = 1\n    x += 1\n    if c:\n        y = 1",
         {{"__all__", 5, 4}, {"x", 6, 4}, {"x", 8, 4}}},
        // Classes breadth first, nested ones and those inside functions included.
        {"class A:\n    class B:\n        b = 1\n    a = 1\ndef f():\n    class C:\n        c = 1",
         {{"a", 4, 4}, {"b", 3, 8}, {"c", 7, 8}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rows_of(c.source).class_attributes, c.attributes) << c.source;
    }
}

TEST(ExtractAnnotations, LongElifChainsCostNoStack) {
    std::string source = "def f():\n    if a:\n        pass\n";
    constexpr int kLinks = 10000;
    for (int i = 0; i < kLinks; ++i) {
        source += "    elif a:\n        pass\n";
    }
    source += "    else:\n        x = 1\n";
    const ParsedSource parsed(source, true);
    if (!parsed.ok()) {
        GTEST_SKIP() << "the parser refuses an elif chain of this length";
    }
    const AnnotationRows rows =
        oracles::reference_annotations(parsed.module(), parsed.lines, parsed.source());
    EXPECT_EQ(rows.locals, (Locals{{"x", 2 * kLinks + 5, 8, true}}));
}

}  // namespace
}  // namespace tovra::facts::families::annotation
