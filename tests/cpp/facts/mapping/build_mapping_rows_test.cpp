/*
 * Feeds short Python sources to build_mapping_rows and compares the import, function, statement,
 * expression and class rows that come back. Most tests go through mapping_of, which parses and
 * builds in one step and expects success; the row limit test calls the builder directly because it
 * expects a refusal. The builder runs in two modes: the full index, and a declarations-only mode
 * that leaves out function detail and class attributes. The expected tables pin both the content
 * of the rows and their order, so a change in traversal order shows up here too.
 */
#include "facts/mapping/build_mapping_rows.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facts/families/parsed_source.hpp"

namespace tovra::facts::mapping {
namespace {

using families::ParsedSource;

// The parsed module is a local and is gone when this returns, so the rows handed back have to
// stand on their own, without pointing into the tree or its text.
MappingRows mapping_of(std::string_view source, bool declarations_only = false) {
    const ParsedSource parsed(source);
    auto rows = build_mapping_rows(parsed.module().body, parsed.lines, parsed.source(),
                                   declarations_only);
    // The non-fatal form is needed because gtest's ASSERT macros only work in functions returning
    // void; the source is printed to identify the failing case.
    EXPECT_TRUE(rows.ok()) << source;
    return std::move(rows).value();
}

// Flattens rows to the imported names, in row order and then alias order. The name is the one
// before `as`, so `import os.path as p` would give "os.path". Module, level and the from flag are
// dropped here; RowFields checks those.
std::vector<std::string> alias_names(const std::vector<MappingImportRow>& imports) {
    std::vector<std::string> names;
    for (const MappingImportRow& row : imports) {
        for (const MappingImportAliasRow& alias : row.aliases) {
            names.push_back(alias.name);
        }
    }
    return names;
}

// A count of zero gives an empty string.
std::string repeated(const std::string& piece, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

// An import directly in the module body lands in both lists. One directly under a TYPE_CHECKING
// test lands only in the type checking list, and one in its `else` only in the runtime list, hence
// a and C against a and B in the first case.
TEST(MappingImports, TypeCheckingBlocksAndTheirElse) {
    struct Case {
        std::string source;
        std::vector<std::string> runtime;
        std::vector<std::string> type_checking;
    };
    // The empty pairs show what is skipped altogether: tests that negate or combine TYPE_CHECKING,
    // and imports nested in a `try` or a function, even when that `try` sits inside a
    // TYPE_CHECKING block. Such imports appear in neither list rather than being guessed into one.
    const Case cases[] = {
        {"import a\nif TYPE_CHECKING:\n    from b import B\nelse:\n    B = None\n"
         "    from c import C\n",
         {"a", "C"},
         {"a", "B"}},
        {"if typing.TYPE_CHECKING:\n    import t\n", {}, {"t"}},
        {"if not TYPE_CHECKING:\n    import n\nif TYPE_CHECKING and x:\n    import m\n", {}, {}},
        {"try:\n    import x\nexcept ImportError:\n    pass\ndef f():\n    import y\n", {}, {}},
        {"if TYPE_CHECKING:\n    try:\n        import deep\n    except E:\n        pass\n", {}, {}},
        // An `else` after an `elif` belongs to the `elif`, whose branches are not looked at.
        {"if TYPE_CHECKING:\n    import t\nelif x:\n    import e\nelse:\n    import r\n",
         {},
         {"t"}},
    };
    for (const Case& c : cases) {
        const MappingRows rows = mapping_of(c.source);
        EXPECT_EQ(alias_names(rows.runtime_imports), c.runtime) << c.source;
        EXPECT_EQ(alias_names(rows.type_checking_imports), c.type_checking) << c.source;
    }
}

TEST(MappingImports, RowFields) {
    const MappingRows rows = mapping_of("from . import x\nimport os.path as p\nfrom ..pkg.sub import *\n");
    // The values are the module, the number of leading dots, the aliases with their `as` names,
    // and whether it is a `from` import. `from . import x` has level 1 and no module at all, while
    // `from ..pkg.sub import *` has level 2, a module and the star as an ordinary alias name.
    const std::vector<MappingImportRow> expected = {
        {std::nullopt, 1, {{"x", std::nullopt}}, true},
        {std::nullopt, 0, {{"os.path", "p"}}, false},
        {"pkg.sub", 2, {{"*", std::nullopt}}, true},
    };
    EXPECT_EQ(rows.runtime_imports, expected);
    // Without a TYPE_CHECKING block both lists hold the same rows.
    EXPECT_EQ(rows.type_checking_imports, expected);
}

TEST(MappingFunctions, OrderLinesAndParameters) {
    const std::string source =
        "def f(a, /, b, *args, c, **kw): pass\n"
        "class C:\n"
        "    def m(self): pass\n"
        "    @dec\n"
        "\n"
        "    async def n(self): pass\n"
        "def g(): pass\n";
    struct Expected {
        std::string name;
        std::uint32_t index_line;
        std::uint32_t declaration_line;
        std::optional<std::string> class_name;
    };
    const std::vector<Expected> expected = {
        {"f", 1, 1, std::nullopt}, {"m", 3, 3, "C"}, {"n", 6, 4, "C"}, {"g", 7, 7, std::nullopt}};
    const MappingRows index = mapping_of(source);
    const MappingRows declarations = mapping_of(source, true);
    // Fatal size checks, because the loop below indexes both lists by the expected count.
    ASSERT_EQ(index.functions.size(), expected.size());
    ASSERT_EQ(declarations.functions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(index.functions[i].name, expected[i].name);
        EXPECT_EQ(index.functions[i].line, expected[i].index_line) << expected[i].name;
        EXPECT_EQ(declarations.functions[i].line, expected[i].declaration_line) << expected[i].name;
        EXPECT_EQ(index.functions[i].class_name, expected[i].class_name);
        // Declaration mode leaves these empty although f has five parameters and each body holds a
        // `pass`.
        EXPECT_TRUE(declarations.functions[i].parameters.empty());
        EXPECT_TRUE(declarations.functions[i].statements.empty());
    }
    std::vector<std::string> parameters;
    for (const MappingParameterRow& parameter : index.functions[0].parameters) {
        parameters.push_back(parameter.name);
    }
    // Parameters are grouped by kind rather than by position in the source: positional-only,
    // ordinary, keyword-only, then the star and double-star ones. That is why c comes before args
    // although `*args` is written first.
    EXPECT_EQ(parameters, (std::vector<std::string>{"a", "b", "c", "args", "kw"}));
}

TEST(MappingStatements, TargetsNamesAndCalls) {
    const MappingRows rows = mapping_of(
        "def f(a, b, n):\n"
        "    total: int = add(a, b)\n"
        "    x += g()\n"
        "    a, b = h()\n"
        "    for i in range(n): s = f(s, i)\n"
        "    def inner(): y = 1\n"
        "    client.get(url).json()\n"
        "    import p.q, r as t\n"
        "    raise E()\n");
    const auto& statements = rows.functions.at(0).statements;
    // One row for each statement directly in the body: the `for` loop and the nested `def` count
    // once each, and their inner statements add names or calls to that row instead of rows of
    // their own.
    ASSERT_EQ(statements.size(), 8U);
    // The target is set only for a single plain name, while names also takes in tuple targets,
    // loop variables and import bindings. `x += g()` has a target but no value row, yet its call
    // is still listed.
    struct Expected {
        bool compound;
        std::vector<std::string> names;
        std::optional<std::string> target;
        bool annotation;
        bool value;
        std::vector<std::string> callees;
    };
    // Some rows worth tracing: the `for` row gathers i and s, and the calls range and f from
    // header and body. The nested `def` is not marked compound and gives y, but not its own name
    // inner. In `client.get(url).json()` the outer call comes before the call it is made on.
    // `import p.q, r as t` binds p, the first piece of the dotted name, and t, the alias.
    const Expected expected[] = {
        {false, {"total"}, "total", true, true, {"add"}},
        {false, {"x"}, "x", false, false, {"g"}},
        {false, {"a", "b"}, std::nullopt, false, false, {"h"}},
        {true, {"i", "s"}, std::nullopt, false, false, {"range", "f"}},
        {false, {"y"}, std::nullopt, false, false, {}},
        {false, {}, std::nullopt, false, false, {"client.get(url).json", "client.get"}},
        {false, {"p", "t"}, std::nullopt, false, false, {}},
        {false, {}, std::nullopt, false, false, {"E"}},
    };
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const MappingStatementRow& row = statements[i];
        EXPECT_EQ(row.is_compound, expected[i].compound) << i;
        EXPECT_EQ(row.assigned_names, expected[i].names) << i;
        EXPECT_EQ(row.target, expected[i].target) << i;
        EXPECT_EQ(row.annotation.has_value(), expected[i].annotation) << i;
        EXPECT_EQ(row.value.has_value(), expected[i].value) << i;
        std::vector<std::string> callees;
        for (const MappingCallRow& call : row.calls) {
            callees.push_back(call.callee.text);
        }
        EXPECT_EQ(callees, expected[i].callees) << i;
    }
    EXPECT_EQ(statements[0].value->kind, "call");
}

// An expression row holds the row one link further down in its inner pointer. For `a.b().c` the
// steps are the attribute, the call `a.b()`, the callee `a.b` and the name a, where inner is null
// and the chain ends.
TEST(MappingExpressions, RowsDownTheChain) {
    const MappingRows rows = mapping_of(
        "def f():\n"
        "    x = a.b().c\n"
        "    y = 'abc' \"def\"\n"
        "    z = b'x'\n"
        "    w = (d[0].e)\n"
        "    v = '\\ud800'\n");
    const auto& statements = rows.functions.at(0).statements;
    const MappingExpressionRow& chain = *statements[0].value;
    EXPECT_EQ(chain.kind, "attribute");
    EXPECT_EQ(chain.text, "a.b().c");
    // A call inside the chain leaves parts empty, whereas a subscript does not: `d[0].e` below
    // still yields d and e, with the index left out.
    EXPECT_TRUE(chain.parts.empty());
    const MappingExpressionRow& call = *chain.inner;
    EXPECT_EQ(call.kind, "call");
    EXPECT_EQ(call.text, "a.b()");
    const MappingExpressionRow& callee = *call.inner;
    EXPECT_EQ(callee.parts, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(callee.inner->kind, "name");
    EXPECT_EQ(callee.inner->inner, nullptr);

    EXPECT_EQ(statements[1].value->kind, "string");
    EXPECT_EQ(statements[1].value->text, "'abc' \"def\"");
    // Adjacent literals are joined in the decoded value, while the text keeps both pieces and
    // their quotes as written.
    EXPECT_EQ(statements[1].value->string_value, "abcdef");
    // A bytes literal is not a string here, so it gets the catch-all kind and no decoded value.
    EXPECT_EQ(statements[2].value->kind, "other");
    EXPECT_EQ(statements[2].value->string_value, std::nullopt);
    // The enclosing parentheses are not part of the expression's text.
    EXPECT_EQ(statements[3].value->text, "d[0].e");
    EXPECT_EQ(statements[3].value->parts, (std::vector<std::string>{"d", "e"}));
    EXPECT_EQ(statements[3].value->inner->parts, (std::vector<std::string>{"d"}));
    // A lone surrogate kept as its three-byte encoding.
    EXPECT_EQ(statements[4].value->string_value, "\xED\xA0\x80");
}

// Conflicting evidence about an attribute removes it instead of picking a winner. The source gives
// most attributes one special circumstance each, so the two short lists expected at the end show
// which ones survive.
TEST(MappingClasses, BasesAndAttributes) {
    const MappingRows rows = mapping_of(
        "class C(Base, mixins.M, *more, metaclass=Meta):\n"
        "    b: int\n"
        "    a: str\n"
        "    x: int\n"
        "    x = 1\n"
        "    y: int\n"
        "    y: str\n"
        "    z: int\n"
        "    def m(self):\n"
        "        z = 0\n"
        "        self.client = Client(url)\n"
        "        self.fake = Client()\n"
        "        self.n = 0\n"
        "        if c: self.iffy = Y()\n"
        "        self.a = self.b = A()\n"
        "        self.t: Foo\n"
        "        self.u: Foo\n"
        "        del self.gone\n"
        "    def k(self):\n"
        "        self.client = Client()\n"
        "        self.fake = FakeClient()\n"
        "        self.t = Foo()\n"
        "        self.u: Foo = make()\n"
        "        self.gone = Gone()\n");
    const MappingClassRow& row = rows.classes.at(0);
    // The `metaclass` keyword is not a base, but the starred argument is one and has the kind
    // "other".
    ASSERT_EQ(row.bases.size(), 3U);
    EXPECT_EQ(row.bases[0].kind, "name");
    EXPECT_EQ(row.bases[1].parts, (std::vector<std::string>{"mixins", "M"}));
    EXPECT_EQ(row.bases[2].kind, "other");
    std::vector<std::string> body;
    for (const auto& attribute : row.class_body_attributes) {
        body.push_back(attribute.name + ":" + attribute.expression.text);
    }
    // Sorted by name, not by source order, since b is written before a. The last annotation of y
    // wins. x is dropped because it is also assigned without an annotation, and z likewise,
    // although its only assignment is to a local in m.
    EXPECT_EQ(body, (std::vector<std::string>{"a:str", "b:int", "y:str"}));
    std::vector<std::string> self;
    for (const auto& attribute : row.self_attributes) {
        self.push_back(attribute.name + ":" + attribute.expression.text +
                       (attribute.from_annotation ? ":annotation" : ":callee"));
    }
    // client survives because both methods call the same Client, arguments aside; fake has two
    // different callees. n is no call, iffy is set under an `if`, a and b share one chained
    // assignment, and gone is also deleted. t mixes an annotation with a call and is dropped, but
    // u is annotated both times, so its annotation Foo counts and the callee make does not.
    EXPECT_EQ(self, (std::vector<std::string>{"client:Client:callee", "u:Foo:annotation"}));
}

TEST(MappingRows, DeclarationModeKeepsOnlyWhatIdentifies) {
    const std::string source =
        "import a\nclass C(B):\n    x: int\n    def __init__(self):\n        self.c = C()\n";
    const MappingRows rows = mapping_of(source, true);
    // Imports are the same in both modes.
    EXPECT_EQ(rows.runtime_imports, mapping_of(source).runtime_imports);
    ASSERT_EQ(rows.classes.size(), 1U);
    EXPECT_EQ(rows.classes[0].bases.size(), 1U);
    EXPECT_TRUE(rows.classes[0].class_body_attributes.empty());
    EXPECT_TRUE(rows.classes[0].self_attributes.empty());
    EXPECT_FALSE(rows.functions.at(0).returns.has_value());
}

// Chains tens of thousands of links long are walked, built, compared and destroyed in loops
// (the deep nesting tests build the index on a small stack too); rows that would grow past the
// limit refuse the index.
TEST(MappingRows, LongChainsAndTheRowLimit) {
    // A bare expression without calls needs no row per link, so 100,000 links pass under the
    // default limit.
    const std::string walked = "def f():\n    a" + repeated(".b", 100000) + "\n";
    const std::string calls = "def f():\n    c" + repeated("()", 50000) + "\n";
    const std::string built = "def f():\n    x = a" + repeated(".b", 1000) + "\n" +
                              "    y = q" + repeated(".f()", 100) + "\n";
    EXPECT_EQ(mapping_of(walked).functions.at(0).statements.size(), 1U);
    // 50,000 call rows, each with the chain below it: far past the limit.
    const ParsedSource call_chain(calls);
    // The limit is 16 << 20, or 16,777,216. If the nth call row carries the n calls of its own
    // chain, 50,000 rows hold about 1.25 billion links, so the build has to give up early rather
    // than finish and then measure.
    EXPECT_FALSE(build_mapping_rows(call_chain.module().body, call_chain.lines,
                                    call_chain.source(), false, std::size_t{16} << 20)
                     .ok());
    const MappingRows chain = mapping_of(built);
    // A second build gives separate rows, so the equality below must compare content down the
    // whole chain and not addresses.
    const MappingRows again = mapping_of(built);
    const auto& value = *chain.functions.at(0).statements.at(0).value;
    // The root a plus 1,000 times b.
    EXPECT_EQ(value.parts.size(), 1001U);
    EXPECT_TRUE(value == *again.functions.at(0).statements.at(0).value);
    EXPECT_FALSE(value == *chain.functions.at(0).statements.at(1).value);
    EXPECT_EQ(chain.functions.at(0).statements.at(1).calls.size(), 100U);
    const ParsedSource small(built);
    // The source that was accepted above under the default limit is refused under 1 << 20, so the
    // outcome depends on the limit passed in and not on the source alone.
    EXPECT_FALSE(
        build_mapping_rows(small.module().body, small.lines, small.source(), false, 1 << 20)
            .ok());
}

}  // namespace
}  // namespace tovra::facts::mapping
