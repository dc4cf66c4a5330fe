// The parser accepts what Python's `ast.parse` accepts and refuses the rest with one syntax error.
// The messages are ours; each case checks where the error starts and a telling part of it. One
// table per family of errors; the oracles compare acceptance with CPython in bulk.
#include <sys/mman.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/python_syntax/parser.hpp"

namespace tovra::platform::python_syntax {
namespace {

using namespace std::string_view_literals;

// Holds one refused source and what its error must show. The message is matched by a fragment, so
// its wording can change around that fragment without touching the tables. Both views borrow their
// text, from string literals in the tables and from a local string in the generated bracket case,
// so that text has to outlive the check.
struct Refusal {
    std::string_view source;
    // Counted in bytes, not characters, and equal to the size of the source when something is
    // missing at its end: "del" is refused at 3, just past its last letter.
    std::uint32_t start;     // byte offset where the error starts
    std::string_view words;  // part of the message
};

// Takes the base ParseResult so that module parses and expression parses share the same checks.
// What the tree holds after a refusal differs between the two, so the callers check that
// themselves.
void expect_refused(const ParseResult& parsed, const Refusal& c) {
    // Exactly one error is required, which also makes the index below valid. A fatal assertion
    // leaves only this helper, so the caller's loop still goes on to its remaining cases.
    ASSERT_EQ(parsed.syntax_errors().size(), 1u) << c.source;
    const SyntaxError& error = parsed.syntax_errors()[0];
    EXPECT_EQ(error.range.start, c.start) << c.source << ": " << error.message;
    // The range must be in order and lie inside the source. An end equal to the source size is
    // allowed, because errors about missing text sit there.
    EXPECT_LE(error.range.start, error.range.end) << c.source;
    EXPECT_LE(error.range.end, c.source.size()) << c.source;
    EXPECT_NE(error.message.find(c.words), std::string::npos) << c.source << ": " << error.message;
}

// Runs a table through parse_module. A failing case does not hide the later ones, and each failure
// prints its source to tell the rows apart.
void expect_refusals(std::initializer_list<Refusal> cases) {
    for (const Refusal& c : cases) {
        const ParsedModule parsed = parse_module(c.source);
        expect_refused(parsed, c);
        // A refused module has no partial tree, even when whole statements came before the error:
        // "x = 1\ny = $\n" parses its first line, yet the body must be empty.
        EXPECT_TRUE(parsed.module().body.empty()) << c.source;
    }
}

void expect_accepted(std::initializer_list<std::string_view> sources) {
    for (const std::string_view source : sources) {
        const ParsedModule parsed = parse_module(source);
        // The parser's own message is added to the failure, so a source that is wrongly refused
        // shows the reason at once.
        EXPECT_TRUE(parsed.ok()) << source << ": "
                                 << (parsed.ok() ? "" : parsed.syntax_errors()[0].message);
    }
}

TEST(ParserErrors, Lexical) {
    // The offset depends on the kind of error. A literal that is malformed as a whole is reported
    // at its start (0x at 0), a wrong digit at the digit (0b2 at 2), and a bracket left open at
    // the opener ("x = (1,\n2" at 4). The null byte row needs the sv suffix: as a plain C string
    // it would end before the null and become the valid "x = 1". In the format spec row the fourth
    // opening brace, at 11, is one level too many; three levels are accepted further down.
    expect_refusals({
        {"a = $", 4, "unexpected character '$'"},
        {"a = \xE2\x82\xAC", 4, "U+20AC"},
        {"x = 'abc", 4, "not closed on its line"},
        {"'a\nb'", 0, "not closed on its line"},
        {"x = '''abc", 4, "triple-quoted string literal is not closed"},
        {"f'a", 0, "f-string is not closed"},
        {"0x", 0, "malformed hexadecimal literal"},
        {"1__2", 0, "malformed decimal literal"},
        {"1_", 0, "malformed decimal literal"},
        {"1e", 0, "malformed decimal literal"},
        {"1.__x", 0, "malformed decimal literal"},
        {"0777", 0, "cannot start with 0"},
        {"0b2", 2, "only the digits 0 and 1"},
        {"0o8", 2, "only the digits 0 to 7"},
        {"'\\N{NO SUCH NAME}'", 1, "unknown character name"},
        {"'\\x4'", 1, "\\x escape needs two hexadecimal digits"},
        {"'\\u12'", 1, "\\u escape needs four hexadecimal digits"},
        {"'\\U00110000'", 1, "beyond U+10FFFF"},
        {"b'caf\xC3\xA9'", 5, "only ASCII characters"},
        {"'a' b'b'", 4, "cannot be concatenated with string literals"},
        {"b'a' f'b'", 0, "cannot be concatenated with string literals"},
        {"t'a' 'b'", 5, "cannot mix t-string literals"},
        {"ur''", 2, "invalid syntax"},
        {"x = 1\0"sv, 5, "null byte"},
        {"(]", 1, "']' does not match the open '('"},
        {"a)", 1, "')' closes no open bracket"},
        {"x = (1,\n2", 4, "'(' is never closed"},
        {"a \\ b", 2, "backslash must end its line"},
        {"a \\", 2, "ends after a line continuation"},
        {"if 1:\n  \\\n", 8, "ends after a line continuation"},
        {"f'{x:{y:{z:{w}}}}'", 11, "nest too deeply in format specs"},
    });
    // Built at run time because the nesting is too long to spell out. The brackets are balanced,
    // so depth is the only thing to refuse.
    const std::string brackets = std::string(201, '[') + std::string(201, ']');
    const ParsedModule parsed = parse_module(brackets);
    // Offset 200 is the 201st opening bracket, so the 200 before it were accepted. Changing the
    // nesting limit means changing both this number and the repeat counts above.
    expect_refused(parsed, {brackets, 200, "too many nested brackets"});
}

TEST(ParserErrors, Indentation) {
    // Indentation errors start at the beginning of the line, not at its first word: in "if 1:\n
    // pass\n   x" the two first lines take 6 and 7 bytes, so the error is at 13 while x stands at
    // 16. A comment does not count as a block, so the loop body is still missing at 16, the end of
    // the text. In the last row a tab and eight spaces may look alike, but they match only for one
    // tab width, so the line is refused.
    expect_refusals({
        {"  x = 1", 0, "unexpected indent"},
        {"if 1:\n  pass\n   x", 13, "unexpected indent"},
        // A continued line at column 0 leaves the indentation to the next line.
        {"\\\n    pass\n", 2, "unexpected indent"},
        {"if x:\npass", 6, "expected an indented block"},
        {"for x in y:\n# c\n", 16, "expected an indented block"},
        {"class A:\n", 9, "expected an indented block"},
        {"if x:\n    a\n  b", 12, "does not match any enclosing block"},
        {"if x:\n\ta\n        b", 9, "mixes tabs and spaces"},
    });
}

TEST(ParserErrors, AssignmentAndDeletionTargets) {
    // The error points at the innermost part that cannot be a target, not at the whole target:
    // "(a, 1) = x" fails at 4, on the 1. In a chain each target is checked, so "x = y = f() = 1"
    // fails at 8. Grouping parentheses are outside the range of what they enclose, which puts
    // "(yield) = 1" at 1. A star inside a deleted tuple is named in the message, while a bare "del
    // *a" does not fit the grammar and gets the general one.
    expect_refusals({
        {"1 = x", 0, "cannot assign to literal"},
        {"... = 1", 0, "cannot assign to literal"},
        {"None = 1", 0, "cannot assign to None"},
        {"True = 1", 0, "cannot assign to True"},
        {"f() = 1", 0, "cannot assign to function call"},
        {"x = y = f() = 1", 8, "function call"},
        {"x + 1 = 2", 0, "cannot assign to expression"},
        {"a < b = 1", 0, "cannot assign to comparison"},
        {"{a: b} = 1", 0, "cannot assign to dict literal"},
        {"f'{x}' = 1", 0, "cannot assign to f-string expression"},
        {"a if b else c = 1", 0, "cannot assign to conditional expression"},
        {"lambda: 1 = 1", 0, "cannot assign to lambda"},
        {"(a, 1) = x", 4, "cannot assign to literal"},
        {"[a, b()] = c", 4, "cannot assign to function call"},
        {"x = yield = 1", 4, "cannot assign to yield expression"},
        {"(yield) = 1", 1, "cannot assign to yield expression"},
        {"for f() in x: pass", 4, "cannot assign to function call"},
        {"for 1 in x: pass", 4, "cannot assign to literal"},
        {"with a as 1: pass", 10, "cannot assign to literal"},
        {"with a as f(): pass", 10, "cannot assign to function call"},
        {"[x for 1 in y]", 7, "cannot assign to literal"},
        {"[x for f() in y]", 7, "cannot assign to function call"},
        {"del f()", 4, "cannot delete function call"},
        {"del 1", 4, "cannot delete literal"},
        {"del a + b", 4, "cannot delete expression"},
        {"del (yield)", 5, "cannot delete yield expression"},
        {"del (a, *b)", 8, "cannot delete starred"},
        {"del *a", 4, "invalid syntax"},
        {"del", 3, "invalid syntax"},
    });
}

TEST(ParserErrors, AugmentedAnnotatedAndNamedTargets) {
    // These forms take fewer targets than a plain assignment: tuples and lists are refused by all
    // three, and ':=' refuses attributes and subscripts too. In "lambda x: int: 1" the lambda
    // takes int as its body, so the second colon tries to annotate the whole lambda and the error
    // is at 0. For slices the side matters: "x[y := 1:2]" is refused at 8, the colon that turns a
    // finished named expression into a bound, whereas "x[1:y := 2]" is refused at 6, where ':='
    // follows a bound that is already complete.
    expect_refusals({
        {"(a, b) += 1", 0, "cannot assign to tuple with an augmented assignment"},
        {"[a] += 1", 0, "cannot assign to list with an augmented"},
        {"*a += 1", 0, "cannot assign to starred with an augmented"},
        {"f() += 1", 0, "cannot assign to function call with an augmented"},
        {"x += yield = 1", 11, "invalid syntax"},
        {"(a, b): int", 0, "a tuple cannot be annotated"},
        {"a, b: int", 0, "a tuple cannot be annotated"},
        {"[a]: int", 0, "a list cannot be annotated"},
        {"a + 1: int", 0, "cannot be annotated"},
        {"(yield): int", 1, "cannot be annotated"},
        {"lambda x: int: 1", 0, "cannot be annotated"},
        {"(a.b := 1)", 1, "cannot assign to attribute with ':='"},
        {"(a[0] := 1)", 1, "cannot assign to subscript with ':='"},
        {"((a, b) := 1)", 1, "cannot assign to tuple with ':='"},
        {"x := 1", 2, "invalid syntax"},
        {"a = b := 1", 6, "invalid syntax"},
        {"{a := 1: 2}", 1, "dictionary key needs parentheses"},
        {"x[y := 1:2]", 8, "a slice bound needs parentheses around ':='"},
        {"x[a, y := 1:2]", 11, "a slice bound needs parentheses around ':='"},
        {"x[1:y := 2]", 6, "expected ']'"},
    });
}

TEST(ParserErrors, CallArguments) {
    // Errors of order point at the late argument: in "f(a=1, b)" that is b at 7, not the keyword
    // before it. A wrong keyword name is reported at the '=', which is where the expression before
    // it turns out to be meant as a name, so "f(a.b=1)" fails at 5. Parentheses are enough to
    // spoil a name, as "f((a)=1)" shows. After a keyword argument's value only a comma or the
    // closing parenthesis fits, hence the two rows that expect ')'.
    expect_refusals({
        {"f(x for x in y, 1)", 2, "generator expression needs parentheses of its own"},
        {"f(1, x for x in y)", 5, "generator expression needs parentheses of its own"},
        {"class A(x for x in y): pass", 8, "invalid syntax"},
        {"f(**a, *b)", 7, "'*' unpacking cannot follow '**' unpacking"},
        {"f(a=1, b)", 7, "positional argument cannot follow a keyword argument"},
        {"f(**a, b)", 7, "positional argument cannot follow '**' unpacking"},
        {"class A(*a, **b, c): pass", 17, "cannot follow '**' unpacking"},
        {"f(a.b=1)", 5, "only a name can stand before '='"},
        {"f((a)=1)", 5, "only a name can stand before '='"},
        {"f(True=1)", 6, "only a name can stand before '='"},
        {"f(=1)", 2, "invalid syntax"},
        {"f(a=b:=1)", 5, "expected ')'"},
        {"f(x=1 for y in z)", 6, "expected ')'"},
    });
}

TEST(ParserErrors, Parameters) {
    // The parameter that breaks the order is reported, such as b at 11 in "def f(a=1, b)", and a
    // '/' does not reset the rule about defaults. A bare '*' is the exception: the error goes back
    // to the star, because what is wrong is that no keyword-only parameter follows it, and '**k'
    // does not count as one. A starred annotation is refused here on an ordinary parameter but
    // accepted on '*args' in the grammar test below.
    expect_refusals({
        {"def f(a=1, b): pass", 11,
         "a parameter without a default cannot follow one with a default"},
        {"def f(a=1, /, b): pass", 14, "without a default cannot follow one with a default"},
        {"lambda a=1, b: 0", 12, "without a default cannot follow one with a default"},
        {"def f(*, **k): pass", 6, "bare '*' must be followed by keyword-only parameters"},
        {"def f(*): pass", 6, "bare '*' must be followed by keyword-only parameters"},
        {"lambda *, **k: 0", 7, "bare '*' must be followed by keyword-only parameters"},
        {"def f(**k, a): pass", 11, "no parameter may follow the '**' parameter"},
        {"def f(**a, **b): pass", 11, "no parameter may follow the '**' parameter"},
        {"def f(*a, *b): pass", 10, "only one '*'"},
        {"def f(a, /, b, /): pass", 15, "only one '/'"},
        {"def f(*a, /): pass", 10, "'/' must come before '*'"},
        {"def f(/): pass", 6, "'/' needs at least one parameter before it"},
        {"def f(*a=1): pass", 8, "the '*' parameter cannot have a default value"},
        {"def f(**a=1): pass", 9, "the '**' parameter cannot have a default value"},
        {"def f(a: *b): pass", 9, "invalid syntax"},
        {"def f(None): pass", 6, "expected a parameter name"},
        {"def f(a,,b): pass", 8, "expected a parameter name"},
        {"def f(:\n", 6, "expected a parameter name"},
        {"def f(x := 1): pass", 8, "expected ')'"},
    });
}

TEST(ParserErrors, FormattedStrings) {
    // Offsets count from the f prefix, so the first brace of "f'{x!}'" is at 2 and the place of
    // the missing conversion at 5. In "f'{#}'" the comment swallows the closing brace, which
    // leaves the opening one at 2 unclosed. In "f'{lambda x: 1}'" the colon at 11 ends the
    // expression and starts a format spec, so the lambda has no body and the error is at 12. A
    // space may follow a conversion but not stand between '!' and its letter.
    expect_refusals({
        {"f'{}'", 3, "needs an expression before '}'"},
        {"f'{ }'", 4, "needs an expression before '}'"},
        {"f'{x!}'", 5, "must follow '!' directly"},
        {"f'{x! r}'", 6, "must follow '!' directly"},
        {"f'{x=!}'", 6, "must follow '!' directly"},
        {"f'{x!z}'", 5, "unknown conversion '!z'"},
        {"f'{x!r=}'", 6, "expected '}' to close the replacement field"},
        {"f'{a b}'", 5, "expected '}' to close the replacement field"},
        {"f'}'", 2, "must be doubled"},
        {"f'{x}}'", 5, "must be doubled"},
        {"f'{'", 3, "not closed"},
        {"f'{#}'", 2, "'{' is never closed"},
        {"f'{lambda x: 1}'", 12, "invalid syntax"},
        {"f'{!r}'", 3, "invalid syntax"},
        {"f'{=}'", 3, "invalid syntax"},
    });
}

TEST(ParserErrors, TryStatements) {
    // A missing clause is reported where it should have begun, at 10, right after the first line.
    // When 'except' and 'except*' are mixed, the first handler sets the kind and the error is at
    // the start of the one that differs (10 + 15 = 25). Bare "except A, B" is accepted further
    // down; only adding 'as' makes the parentheses necessary, and the error then covers the types
    // from 17.
    expect_refusals({
        {"try: pass\n", 10, "needs an 'except' or 'finally' clause"},
        {"try: pass\nelse: pass", 10, "needs an 'except' or 'finally' clause"},
        {"try: pass\nfinally: pass\nexcept: pass", 24, "invalid syntax"},
        {"try: pass\nexcept* : pass", 18, "'except*' needs an exception type"},
        {"try: pass\nexcept*: pass", 17, "'except*' needs an exception type"},
        {"try: pass\nexcept A: pass\nexcept* B: pass", 25, "cannot mix 'except' and 'except*'"},
        {"try: pass\nexcept* A: pass\nexcept B: pass", 26, "cannot mix 'except' and 'except*'"},
        {"try: pass\nexcept A, B as e: pass", 17, "before 'as' need parentheses"},
        {"try: pass\nexcept A as (e): pass", 22, "expected a name after 'as'"},
        {"try: pass\nexcept A as e.f: pass", 23, "expected ':'"},
    });
}

TEST(ParserErrors, Patterns) {
    // In "match x: pass" no case block follows, so match is read as an ordinary name and the x at
    // 6 is what does not fit. In the other rows the first line takes 9 bytes, which puts the
    // pattern at 15. A '**' rest must come last in a mapping, so the comma is accepted and the
    // next entry, at 21, is refused. In "1 + 2" the error is on the second number, because only
    // there does it fail to be a complex literal.
    expect_refusals({
        {"match x: pass", 6, "invalid syntax"},
        {"match x:\n case {a: 1}: pass", 16,
         "mapping pattern key must be a literal or a dotted name"},
        {"match x:\n case {**a, **b}: pass", 21, "expected '}'"},
        {"match x:\n case {**a, 'b': 1}: pass", 21, "expected '}'"},
        {"match x:\n case {**_}: pass", 18, "'_' is the wildcard"},
        {"match x:\n case a as _: pass", 20, "'_' is the wildcard"},
        {"match x:\n case a as b.c: pass", 21, "expected ':'"},
        {"match x:\n case A(b=1, c): pass", 22,
         "positional sub-patterns cannot follow keyword sub-patterns"},
        {"match x:\n case A(*a): pass", 17, "expected a pattern"},
        {"match x:\n case 1j + 2j: pass", 15, "must start with a real number"},
        {"match x:\n case 1 + 2: pass", 19, "must end with an imaginary number"},
        {"match x:\n case -a: pass", 16, "expected a number"},
        {"match x:\n case *a: pass", 15, "star pattern"},
    });
}

TEST(ParserErrors, TypeParameters) {
    // Only a plain type parameter may have a bound, so for the starred kinds the error is at the
    // colon: 10 after "type X[*Ts". In "type x.y = 1" the name after type has already made this an
    // alias statement, so the dot at 6 is reported instead of an attribute target.
    expect_refusals({
        {"type X[*Ts: int] = int", 10, "'*' type parameter cannot have a bound"},
        {"def f[**P: int](): pass", 9, "'**' type parameter cannot have a bound"},
        {"type X[T: *a] = 1", 10, "invalid syntax"},
        {"class A[]: pass", 8, "expected a type parameter name"},
        {"type X[T](a) = 1", 9, "expected '='"},
        {"type x.y = 1", 6, "expected '='"},
    });
}

TEST(ParserErrors, StatementsAndDisplays) {
    // Starred expressions depend on where they stand: "x = (*a)" is refused at 5, though "x = *a"
    // is accepted below, because the parentheses make a group and not a tuple. "a <> b" fails at
    // 3, on the '>', since '<' is already a complete operator. "lambda: yield" needs parentheses
    // around the yield, a form the expression mode test accepts. Where the text simply stops, as
    // in "a if b", the offset is its length.
    expect_refusals({
        {"import a as b.c", 13, "invalid syntax"},
        {"import *", 7, "expected a name"},
        {"from a import b,", 15, "trailing comma after imported names needs parentheses"},
        {"from import a", 5, "expected a name"},
        {"from a import ()", 15, "expected a name to import"},
        {"from a import *, b", 15, "invalid syntax"},
        {"print 'x'", 6, "invalid syntax"},
        {"exec 'x'", 5, "invalid syntax"},
        {"a if b", 6, "needs an 'else' part"},
        {"async x", 6, "expected 'def', 'for' or 'with' after 'async'"},
        {"@d\nx = 1", 3, "expected 'def' or 'class' after decorators"},
        {"def f() -> *a: pass", 11, "invalid syntax"},
        {"a <> b", 3, "invalid syntax"},
        {"global a.b", 8, "invalid syntax"},
        {"if x: pass\nelif: pass", 15, "invalid syntax"},
        {"x = (*a)", 5, "starred expression is not allowed here"},
        {"[*a for a in b]", 1, "cannot be unpacked with '*'"},
        {"{*a: 1}", 1, "starred expression in a dictionary key"},
        {"{**a for a in b}", 5, "expected '}'"},
        {"lambda: yield", 8, "invalid syntax"},
        {"a[]", 2, "invalid syntax"},
        {"a in not b", 5, "invalid syntax"},
        {"x = (1, 2", 4, "never closed"},
    });
}

// The first error stops the parse, so the one reported is the earliest in the text, whether it
// comes from the grammar or from the scan.
TEST(ParserErrors, TheEarliestErrorIsReported) {
    // The first two rows have the same bad character in the second line. With a grammar error
    // before it the report is at 0, without one at 10, so a scan of the whole text ahead of the
    // grammar would fail the first row.
    expect_refusals({
        {"1 = 2\ny = $\n", 0, "cannot assign to literal"},
        {"x = 1\ny = $\n", 10, "unexpected character"},
        {"f(**a, *b)\nx = (", 7, "'*' unpacking"},
        {"def f(a=1, b): pass\ndef g(*): pass", 11, "without a default"},
        {"x = 'abc\n1 = 2", 4, "not closed"},
    });
}

// What Python only refuses when it compiles, `ast.parse` accepts, and so does the parser.
TEST(ParserErrors, AcceptsWhatOnlyTheCompilerRefuses) {
    // These rows fix the limit of the parser: a check for repeated names, for a return or break
    // out of place, or for unreachable cases belongs after it and would fail here. Some differ
    // from a refused form only slightly: "*a = 1" is accepted but "*a += 1" is not, and two stars
    // in a sequence pattern pass although a lone star pattern does not.
    expect_accepted({
        "def f(a, a): pass",
        "f(a=1, a=2)",
        "def f[T, T](): pass",
        "type X[T = int, U] = int",
        "return 1",
        "yield x",
        "await x",
        "break",
        "continue",
        "nonlocal x",
        "def f():\n  x = 1\n  global x",
        "*a = 1",
        "x = *a",
        "return *a",
        "match x:\n case a: pass\n case b: pass",
        "match x:\n case [*a, *b]: pass",
        "match x:\n case [a, a]: pass",
        "match x:\n case a | b: pass",
        "match x:\n case {1: a, 1: b}: pass",
        "match x:\n case f'{y}': pass",
        "from __future__ import braces",
        "x = 1\nfrom __future__ import annotations",
        "def f(): from a import *",
        "def f(): [x async for x in y]",
    });
}

// Newer or unusual forms that are syntax: which versions accept them is judged elsewhere.
TEST(ParserErrors, AcceptsEveryFormOfTheLatestGrammar) {
    // "0x1for x in y" is accepted because the longest number wins: it reads as 0x1f, then "or x in
    // y". The byte-order mark row has no other unusual part, so it shows that the mark alone is
    // skipped. The three-level format spec is the deepest accepted one, next to the refused row
    // with a fourth.
    expect_accepted({
        "for x in *a, *b: pass",
        "x[*a] = 1",
        "def f(*args: *Ts): pass",
        "with (a as b, c): pass",
        "try: pass\nexcept A, B: pass",
        "t'{x}'",
        "f'{x:{y:{z}}}'",
        "f'{x!r }'",
        "f'{*a,}'",
        "f'{f\"{x}\"}'",
        "f(**a, b=1)",
        "def f(a=1, /, b=2, *, c): pass",
        "0x1for x in y",
        "1if x else 2",
        "match = case = type = _ = 1",
        "\xEF\xBB\xBFx = 1",
        // Line continuations in the indentation: the first one past column 0 sets the column,
        // and a line that turns out blank does not count.
        "\\\npass\n        \\\n\npass\n",
        "if 1:\n  \\\n      pass\n",
        "if 1:\n  x\n\\\n  y\n",
    });
}

TEST(ParserErrors, ExpressionModeReadsWhatEvalReads) {
    // Blank lines and comments around the expression are allowed, as are await outside a function
    // and ':=' once it has parentheses.
    for (const std::string_view source : {"a + b", "\n# comment\na, b\n\n", "await x",
                                          "lambda: (yield)", "(x := 1)", "x\\\n + 1"}) {
        EXPECT_TRUE(parse_expression(source).ok()) << source;
    }
    // Several of these are valid as modules, such as "a = 1", "yield x" and "a; b", and are
    // refused only because a single expression is wanted. The error is at the first token that
    // goes beyond it: 2 for the '=' and 1 for the semicolon.
    for (const Refusal& c : std::initializer_list<Refusal>{
             {"", 0, "unexpected end of input"},
             {"# only", 6, "unexpected end of input"},
             {"  a", 0, "unexpected indent"},
             {"a\n b", 2, "unexpected indent"},
             {"*a", 0, "invalid syntax"},
             {"a, *b", 3, "invalid syntax"},
             {"x := 1", 2, "invalid syntax"},
             {"yield x", 0, "invalid syntax"},
             {"a = 1", 2, "invalid syntax"},
             {"a; b", 1, "invalid syntax"},
             // Errors at the very end of the text stay inside it.
             {"0x", 0, "malformed"},
             {"1_", 0, "malformed"},
             {"'abc", 0, "not closed"},
             {"f'{", 2, "'{' is never closed"},
         }) {
        const ParsedExpression parsed = parse_expression(c.source);
        expect_refused(parsed, c);
        // The counterpart of the empty body for modules: a refused expression gives a null
        // pointer, so callers must check before using it.
        EXPECT_EQ(parsed.expression(), nullptr) << c.source;
    }
}

// Positions are 32-bit: a source of 4 GiB or more is refused before anything is read or copied
// (the pages below are reserved, never touched).
TEST(ParserErrors, RefusesSourcesOfFourGibibytes) {
    // 4294967296 bytes, one more than the largest 32-bit value. The shift is done in std::size_t
    // because shifting a 32-bit int by 32 is undefined.
    const std::size_t size = (std::size_t{1} << 32);
    void* pages =
        mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure with MAP_FAILED, which is not null, so a null check would let the
    // failure through to the parse.
    ASSERT_NE(pages, MAP_FAILED);
    const ParsedModule parsed =
        parse_module(std::string_view(static_cast<const char*>(pages), size));
    // Unmapped before the assertions, since a fatal one returns from the test and would leave the
    // mapping behind. After this only the errors may be read, not the source.
    munmap(pages, size);
    ASSERT_EQ(parsed.syntax_errors().size(), 1u);
    EXPECT_NE(parsed.syntax_errors()[0].message.find("too large"), std::string::npos);
}

}  // namespace
}  // namespace tovra::platform::python_syntax
