/*
 * Checks the one row per function that records its return annotation, its first return with a
 * value and whether it yields. Sources run through a full parse into a program, and the resulting
 * rows are compared whole, including their order. Returns and yields are credited to the innermost
 * function only, while nested functions and methods get rows of their own. Lines count from one
 * and columns from zero, in bytes.
 */
#include "facts/families/contract/extract_contract.hpp"

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facts/families/parsed_source.hpp"
#include "platform/python_syntax/parser.hpp"

namespace tovra::facts::families::contract {
namespace {

namespace python_syntax = platform::python_syntax;

// The rows view the names of their parse: every parse is kept for the whole test run.
std::vector<FunctionContractRow> rows_of(std::string_view source, std::uint8_t minor = 13) {
    // A deque leaves its existing elements in place when it grows at the end, so names viewed by
    // earlier rows stay valid while later sources are added. A vector could move the parses on
    // growth.
    static std::deque<ParsedSource> kept;
    return function_contract_rows(kept.emplace_back(source, false, minor).program);
}

// A row in the order name, category, text, value return, line, column, yields.
FunctionContractRow row(std::string_view name, std::string_view category,
                        std::optional<std::string> text,
                        std::optional<positions::LinePosition> value_return, std::uint32_t line,
                        std::uint32_t column, bool yields = false) {
    // The braces fill the row's fields by position, so this order must follow the declaration of
    // the row type.
    return {name, category, std::move(text), value_return, line, column, yields};
}

// The expected rows view string literals, which outlive the table.
struct Case {
    std::string_view source;
    std::vector<FunctionContractRow> rows;
};

// Whole row lists are compared, so a surplus, missing or reordered row fails as well as a wrong
// field.
void expect_rows(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(rows_of(c.source), c.rows) << c.source;
    }
}

// A bare `return`, `return None` and `return (None)` carry no value. The position is that of the
// `return` keyword, not of the value: in `    if x: return 1` it is column 10. `return (yield x)`
// is recorded as a value return with the yield flag left false. An annotation without a text form,
// such as `Literal[-1]`, still leaves the rest of the row filled in.
TEST(ContractRows, AnnotationsAndValueReturns) {
    expect_rows({
        {"x = 1\nclass C: pass\n", {}},
        {"def f(): pass", {row("f", "missing", "missing", std::nullopt, 1, 0)}},
        {"def f() -> None: return None", {row("f", "none", "None", std::nullopt, 1, 0)}},
        {"def f() -> None:\n    return\n", {row("f", "none", "None", std::nullopt, 1, 0)}},
        {"def f(x) -> int:\n    if x: return 1\n    return 2\n",
         {row("f", "other", "int", positions::LinePosition{2, 10}, 1, 0)}},
        {"def f():\n    return (None)\n", {row("f", "missing", "missing", std::nullopt, 1, 0)}},
        {"def f():\n    return (yield x)\n",
         {row("f", "missing", "missing", positions::LinePosition{2, 4}, 1, 0, false)}},
        {"def g() -> Iterator[int]:\n    yield 1\n",
         {row("g", "iterator", "Iterator[int]", std::nullopt, 1, 0, true)}},
        {"async def a() -> typing.AsyncGenerator[int, None]:\n    yield 1\n",
         {row("a", "async-generator", "typing.AsyncGenerator[int, None]", std::nullopt, 1, 0,
              true)}},
        {"def f() -> 'Iterator[int]': pass",
         {row("f", "iterator", "Iterator[int]", std::nullopt, 1, 0)}},
        {"def f() -> 'Iterator[': pass", {row("f", "other", "Iterator[", std::nullopt, 1, 0)}},
        {"def f() -> Literal[-1]: return -1",
         {row("f", "other", std::nullopt, positions::LinePosition{1, 24}, 1, 0)}},
        {"def f() -> \"a\".join: pass", {row("f", "other", std::nullopt, std::nullopt, 1, 0)}},
    });
}

TEST(ContractRows, TheFirstValueReturnInSourceStructureOrder) {
    expect_rows({
        {"def f():\n    try:\n        pass\n    except E:\n        return 1\n"
         "    else:\n        return 2\n    finally:\n        return 3\n",
         {row("f", "missing", "missing", positions::LinePosition{5, 8}, 1, 0)}},
        {"def f():\n    if a:\n        return\n    elif b:\n        return None\n"
         "    elif c:\n        return 3\n    else:\n        return 4\n",
         {row("f", "missing", "missing", positions::LinePosition{7, 8}, 1, 0)}},
        {"def f():\n    while x:\n        yield\n    return 1\n",
         {row("f", "missing", "missing", positions::LinePosition{4, 4}, 1, 0, true)}},
        {"def f():\n    with a as b:\n        x = [(yield from c)]\n",
         {row("f", "missing", "missing", std::nullopt, 1, 0, true)}},
        {"def f():\n    match x:\n        case 1 if y:\n            return y\n",
         {row("f", "missing", "missing", positions::LinePosition{4, 12}, 1, 0)}},
    });
}

// `outer` holds a value return and two yields in its text, but they belong to `inner`, the method
// and the lambda. Its own `return None` has no value, so its row shows neither.
TEST(ContractRows, NestedDefinitionsClassesAndLambdasKeepTheirOwnReturns) {
    const std::string_view source =
        "def outer():\n"
        "    def inner():\n"
        "        return 1\n"
        "    class C:\n"
        "        def m(self):\n"
        "            yield 2\n"
        "    g = lambda: (yield)\n"
        "    return None\n";
    // Rows follow source order through nesting, so a function comes before the ones defined inside
    // it.
    EXPECT_EQ(rows_of(source),
              (std::vector<FunctionContractRow>{
                  row("outer", "missing", "missing", std::nullopt, 1, 0),
                  row("inner", "missing", "missing", positions::LinePosition{3, 8}, 2, 4),
                  row("m", "missing", "missing", std::nullopt, 5, 8, true),
              }));
}

// Strings, comments and longer names that contain the word must not count. Neither do a nested
// function's decorators and defaults nor a class body, although Python evaluates these while `f`
// runs; a `return` in a class body is ignored too. At module level a `yield` or `return` makes no
// row.
TEST(ContractRows, TheWordYieldOutsideTheBodysExpressionsIsNoYield) {
    // Builds the expected row of `f` at the start of the source, with only the yield flag left to
    // vary.
    const auto f = [](bool yields) {
        return row("f", "missing", "missing", std::nullopt, 1, 0, yields);
    };
    expect_rows({
        {"def f():\n    x = 'yield'  # yield\n    yielded = x.yield_\n", {f(false)}},
        {"def f():\n    @d((yield))\n    def g(a=(yield)): pass\n",
         {f(false), row("g", "missing", "missing", std::nullopt, 3, 4)}},
        {"def f():\n    class C:\n        x = (yield)\n        return 1\n", {f(false)}},
        {"def f():\n    return (yield)\ndef g():\n    yield\n",
         {row("f", "missing", "missing", positions::LinePosition{2, 4}, 1, 0),
          row("g", "missing", "missing", std::nullopt, 3, 0, true)}},
        {"x = (yield)\nclass C:\n    return 2\ndef f(): pass\n",
         {row("f", "missing", "missing", std::nullopt, 4, 0)}},
        {"def f():\n    for a in b:\n        try:\n            pass\n        except E:\n"
         "            with c:\n                return 1\n",
         {row("f", "missing", "missing", positions::LinePosition{7, 16}, 1, 0)}},
    });
}

TEST(ContractRows, SourceOrderAcrossPlainAndAsyncAndAfterDecorators) {
    expect_rows({
        {"async def a(): pass\n\ndef b(): pass\n",
         {row("a", "missing", "missing", std::nullopt, 1, 0),
          row("b", "missing", "missing", std::nullopt, 3, 0)}},
        {"@decorator\n@other(1)\ndef f(): pass\n",
         {row("f", "missing", "missing", std::nullopt, 3, 0)}},
        {"class C:\n    @property\n    async def p(self) -> bool: return True\n"
         "def g(): pass\n",
         {row("p", "bool", "bool", positions::LinePosition{3, 31}, 3, 4),
          row("g", "missing", "missing", std::nullopt, 4, 0)}},
        // Columns count bytes.
        {"def \xc3\xa9(): x = '\xc3\xa9'; return 1\n",
         {row("\xc3\xa9", "missing", "missing", positions::LinePosition{1, 20}, 1, 0)}},
    });
}

// The annotation's string is parsed separately from the module, so the version given to the
// program has to reach that second parse. The source itself is valid for both versions, as the
// star stands inside a string.
TEST(ContractRows, StringAnnotationsReadForTheProgramsTargetVersion) {
    const std::string_view source = "def f() -> 'Iterator[*Ts]': pass";
    EXPECT_EQ(rows_of(source, 10).front().category, "other");
    EXPECT_EQ(rows_of(source, 11).front().category, "iterator");
}

// Long chains in a body and in an annotation: no recursion along a chain.
TEST(ContractRows, LongChains) {
    // Deep enough that one stack frame or more per link would be likely to exhaust the stack.
    constexpr int kLinks = 10000;
    std::string source = "def f() -> a";
    for (int i = 0; i < kLinks; ++i) {
        source += " | a";
    }
    source += ":\n    if x: pass\n";
    for (int i = 0; i < kLinks; ++i) {
        source += "    elif x: pass\n";
    }
    // The closing return is a chain too, of calls on `g`, so the search for value returns meets a
    // long expression as well as the long `elif` chain before it.
    source += "    else: pass\n    return g";
    for (int i = 0; i < kLinks; ++i) {
        source += "()";
    }
    source += "\n";
    const std::vector<FunctionContractRow> rows = rows_of(source);
    // An assertion that stops the test, since the lines below index the first row.
    ASSERT_EQ(rows.size(), 1u);
    // The first `a` takes one character and each ` | a` four more, 40001 in all.
    EXPECT_EQ(rows[0].annotation_text->size(), 1 + 4 * kLinks);
    EXPECT_EQ(rows[0].value_return, (positions::LinePosition{kLinks + 4, 4}));
}

}  // namespace
}  // namespace tovra::facts::families::contract
