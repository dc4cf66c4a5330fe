// The parser accepts what Python's `ast.parse` accepts and refuses the rest with one syntax error.
// The messages are ours; each case checks where the error starts and a telling part of it.
#include <sys/mman.h>

#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/python_syntax/parser.hpp"

namespace tovra::platform::python_syntax {
namespace {

struct Refusal {
    std::string_view source;
    std::uint32_t start;     // byte offset where the error starts
    std::string_view words;  // part of the message
};

TEST(ParserErrors, RefusesWithTheErrorAndWhereItStarts) {
    const Refusal cases[] = {
        {"1 = x", 0, "cannot assign to literal"},
        {"f() = 1", 0, "cannot assign to function call"},
        {"x = y = f() = 1", 8, "function call"},
        {"for f() in y: pass", 4, "cannot assign"},
        {"del *a", 4, "invalid syntax"},
        {"del (a, *b)", 8, "cannot delete starred"},
        {"(a, b): int", 0, "not tuple"},
        {"[a]: int", 0, "not list"},
        {"a + 1: int", 0, "illegal target for annotation"},
        {"(a, b) += 1", 0, "'tuple' is an illegal expression for augmented assignment"},
        {"f(**a, *b)", 7, "iterable argument unpacking follows keyword argument unpacking"},
        {"f(a=1, b)", 7, "positional argument follows keyword argument"},
        {"f(**a, b)", 7, "positional argument follows keyword argument unpacking"},
        {"f(x for x in y, 1)", 2, "generator expression must be parenthesized"},
        {"f(1, x for x in y)", 5, "generator expression must be parenthesized"},
        {"f(a.b=1)", 5, "expression cannot contain assignment"},
        {"class A(x for x in y): pass", 8, "invalid syntax"},
        {"def f(a=1, b): pass", 11, "parameter without a default follows parameter with a default"},
        {"def f(*, **k): pass", 6, "named arguments must follow bare *"},
        {"lambda *, **k: 0", 7, "named arguments must follow bare *"},
        {"def f(**k, a): pass", 11, "arguments cannot follow var-keyword argument"},
        {"def f(a, /, b, /): pass", 15, "/ may appear only once"},
        {"def f(*a, /): pass", 10, "/ must be ahead of *"},
        {"def f(/): pass", 6, "at least one argument must precede /"},
        {"def f(*a=1): pass", 8, "var-positional argument cannot have default value"},
        {"def f(**a=1): pass", 9, "var-keyword argument cannot have default value"},
        {"try: pass\nexcept* : pass", 18, "expected one or more exception types"},
        {"try: pass\nexcept A: pass\nexcept* B: pass", 25,
         "cannot have both 'except' and 'except*'"},
        {"try: pass\nexcept A, B as e: pass", 17, "must be parenthesized when using 'as'"},
        {"try: pass\n", 10, "expected 'except' or 'finally' block"},
        {"match x:\n case {a: 1}: pass", 16, "mapping pattern keys"},
        {"match x:\n case a as _: pass", 20, "cannot use '_' as a target"},
        {"match x:\n case A(b=1, c): pass", 22, "positional patterns follow keyword patterns"},
        {"match x:\n case 1j + 2j: pass", 15, "real number required in complex literal"},
        {"match x:\n case 1 + 2: pass", 19, "imaginary number required in complex literal"},
        {"match x:\n case *a: pass", 15, "star pattern"},
        {"type X[*Ts: int] = int", 10, "cannot use bound with TypeVarTuple"},
        {"def f[**P: int](): pass", 9, "cannot use bound with ParamSpec"},
        {"(a.b := 1)", 1, "cannot use assignment expressions with attribute"},
        {"x = (*a)", 5, "cannot use starred expression here"},
        {"[*a for a in b]", 1, "iterable unpacking cannot be used in comprehension"},
        {"{*a: 1}", 1, "starred expression in a dictionary key"},
        {"from a import b,", 15, "trailing comma not allowed without surrounding parentheses"},
        {"from import a", 5, "expected a name"},
        {"f'{}'", 3, "valid expression required before '}'"},
        {"f'{x!z}'", 5, "invalid conversion character 'z'"},
        {"f'{x! r}'", 6, "missing conversion character"},
        {"'a' b'b'", 4, "cannot mix bytes and nonbytes literals"},
        {"t'a' 'b'", 5, "cannot mix t-string literals"},
        {"if x:\npass", 6, "expected an indented block"},
        {"  x = 1", 0, "unexpected indent"},
        {"a if b", 6, "expected 'else' after 'if' expression"},
        {"async x", 6, "expected 'def', 'for' or 'with' after 'async'"},
        {"@d\nx = 1", 3, "expected 'def' or 'class' after decorators"},
        {"print 'x'", 6, "invalid syntax"},
        {"x := 1", 2, "invalid syntax"},
        {"x = (1, 2", 4, "never closed"},
        {"def f(:\n", 6, "expected a parameter name"},
    };
    for (const Refusal& c : cases) {
        const ParsedModule parsed = parse_module(c.source);
        ASSERT_EQ(parsed.syntax_errors().size(), 1u) << c.source;
        const SyntaxError& error = parsed.syntax_errors()[0];
        EXPECT_EQ(error.range.start, c.start) << c.source << ": " << error.message;
        EXPECT_NE(error.message.find(c.words), std::string::npos)
            << c.source << ": " << error.message;
        EXPECT_TRUE(parsed.module().body.empty()) << c.source;
    }
}

// What Python only refuses when it compiles, `ast.parse` accepts, and so does the parser.
TEST(ParserErrors, AcceptsWhatOnlyTheCompilerRefuses) {
    for (std::string_view source : {
             "def f(a, a): pass",
             "return 1",
             "*a = 1",
             "x = *a",
             "f(a=1, a=2)",
             "nonlocal x",
             "break",
             "await x",
             "yield x",
             "from __future__ import braces",
             "def f(): from a import *",
             "match x:\n case a: pass\n case b: pass",
             "match x:\n case [*a, *b]: pass",
             "match x:\n case f'{y}': pass",
             "def f[T, T](): pass",
             "for x in *a, *b: pass",
             "x[*a] = 1",
             "def f(*args: *Ts): pass",
             "with (a as b, c): pass",
             "try: pass\nexcept A, B: pass",
             "type X[T = int, U] = int",
         }) {
        const ParsedModule parsed = parse_module(source);
        EXPECT_TRUE(parsed.ok()) << source << ": "
                                 << (parsed.ok() ? "" : parsed.syntax_errors()[0].message);
    }
}

TEST(ParserErrors, LexicalErrorsComeThroughWithTheirRange) {
    const ParsedModule parsed = parse_module("x = 1\ny = $\n");
    ASSERT_EQ(parsed.syntax_errors().size(), 1u);
    EXPECT_EQ(parsed.syntax_errors()[0].range.start, 10u);
    // A syntax error before the lexical one is the one reported.
    const ParsedModule earlier = parse_module("1 = 2\ny = $\n");
    ASSERT_EQ(earlier.syntax_errors().size(), 1u);
    EXPECT_EQ(earlier.syntax_errors()[0].range.start, 0u);
    EXPECT_FALSE(parse_module(std::string_view("x = 1\0", 6)).ok());
    // Error ranges stay inside the source, also at its very end.
    for (std::string_view source : {"0x", "1_", "'abc", "f'{"}) {
        const ParsedExpression expression = parse_expression(source);
        ASSERT_EQ(expression.syntax_errors().size(), 1u) << source;
        EXPECT_LE(expression.syntax_errors()[0].range.end, source.size()) << source;
    }
}

// Positions are 32-bit: a source of 4 GiB or more is refused before anything is read or copied
// (the pages below are reserved, never touched).
TEST(ParserErrors, RefusesSourcesOfFourGibibytes) {
    const std::size_t size = (std::size_t{1} << 32);
    void* pages =
        mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    const ParsedModule parsed =
        parse_module(std::string_view(static_cast<const char*>(pages), size));
    munmap(pages, size);
    ASSERT_EQ(parsed.syntax_errors().size(), 1u);
    EXPECT_NE(parsed.syntax_errors()[0].message.find("too large"), std::string::npos);
}

}  // namespace
}  // namespace tovra::platform::python_syntax
