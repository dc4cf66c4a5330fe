// What the parser puts in the tree beyond node kinds and spans (those are compared with CPython
// on whole standard libraries by the node oracle): values, contexts, flags, names and the
// ranges that only the tree holds.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/python_syntax/parser.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::platform::python_syntax {
namespace {

// Holds a parse whose tree the test reads.
class Parsed {
  public:
    // Reports a refused source without stopping, because GoogleTest's fatal assertions cannot be
    // used in a constructor. The test then goes on with an empty module, which is why the
    // accessors below must cope with missing nodes.
    explicit Parsed(std::string_view source) : result_(parse_module(source)) {
        EXPECT_TRUE(result_.ok()) << source << ": "
                                  << (result_.ok() ? "" : result_.syntax_errors()[0].message);
    }
    // Gives the i-th top-level statement, counted from 0. An index past the end adds a failure and
    // returns an empty Pass, so the test fails with a message instead of reading outside the body.
    const Statement& statement(std::size_t i = 0) const {
        // Static, because the function returns a reference that must stay valid after the call.
        static const Pass missing;
        const auto body = result_.module().body;
        if (i >= body.size()) {
            ADD_FAILURE() << "no statement " << i;
            return missing;
        }
        return *body[i];
    }
    template <class T>
    const T& get(std::size_t i = 0) const {
        // The type is checked as well as the index, so a test that only calls get<If>(0) already
        // proves the statement's kind.
        return checked<T>(statement(i));
    }
    // The value of the i-th statement, an expression statement.
    template <class T>
    const T& value(std::size_t i = 0) const {
        static const Name missing;
        const auto* expression = statement(i).as<ExpressionStatement>();
        // If the statement is not an expression statement, the placeholder Name goes on to
        // checked. The kind number in the failure is then that of the placeholder, not of the
        // statement found.
        return checked<T>(expression != nullptr ? *expression->value : missing);
    }
    // Turns a byte range into the source text it covers, end excluded, so tests can compare spans
    // as readable text instead of offsets. The start must not be past the end, as the unsigned
    // subtraction would wrap.
    std::string_view text(ByteRange range) const {
        return result_.source().substr(range.start, range.end - range.start);
    }
    const ParsedModule& result() const { return result_; }

  private:
    // The node as a T; a failure (and a default T) when it is of another kind.
    template <class T, class Base>
    static const T& checked(const Base& node) {
        // There is one default node for each T, so every type asked for through get or value must
        // be default constructible. Tests that read pointers inside a node should assert first,
        // because a default node need not have them set.
        static const T missing;
        const T* typed = node.template as<T>();
        if (typed == nullptr) {
            ADD_FAILURE() << "unexpected node kind " << static_cast<int>(node.kind);
            return missing;
        }
        return *typed;
    }

    // Nodes returned by the accessors belong to this result, so the Parsed object has to stay
    // alive as long as references to them are used. The tests therefore keep it in a named local.
    ParsedModule result_;
};

TEST(ParserValues, StringsAreDecodedAndJoined) {
    // Adjacent literals make one node: 'a\tb' and "c" give a value of four characters, while parts
    // still counts the two pieces. The CRLF inside the triple-quoted string must come out as a
    // single line feed.
    const Parsed parsed("'a\\tb' \"c\"\nb'\\x00' rb'\\n'\nu'x'\n'''l1\r\nl2'''\n");
    const auto& text = parsed.value<StringLiteral>(0);
    EXPECT_EQ(text.value, "a\tbc");
    EXPECT_EQ(text.parts.size(), 2u);
    EXPECT_FALSE(text.has_unicode_prefix());
    // The explicit length is needed because the value begins with a null byte. The escape in
    // b'\x00' gives one byte, and the raw rb'\n' keeps its backslash and n, which makes three.
    EXPECT_EQ(parsed.value<BytesLiteral>(1).value, std::string_view("\0\\n", 3));
    EXPECT_TRUE(parsed.value<StringLiteral>(2).has_unicode_prefix());
    EXPECT_EQ(parsed.value<StringLiteral>(3).value, "l1\nl2");
}

TEST(ParserValues, NumbersKeepTheirValuesAndLargeIntegersTheirText) {
    // The second number is 2 to the 64th, one more than an unsigned 64-bit integer can hold, so it
    // must be marked as not fitting and keep its digits as text. An underscore right after the 0x
    // prefix is valid and does not change the value 255.
    const Parsed parsed("0x_ff\n18446744073709551616\n1.5e3\n2j\n");
    const auto& hex = parsed.value<NumberLiteral>(0);
    EXPECT_EQ(hex.number_kind, NumberLiteralKind::integer);
    EXPECT_EQ(hex.integer, 255u);
    const auto& big = parsed.value<NumberLiteral>(1);
    EXPECT_FALSE(big.fits);
    EXPECT_EQ(big.text, "18446744073709551616");
    EXPECT_EQ(parsed.value<NumberLiteral>(2).real, 1500.0);
    EXPECT_EQ(parsed.value<NumberLiteral>(3).number_kind, NumberLiteralKind::imaginary);
    // An imaginary literal keeps its size in the same field as a float, so only number_kind tells
    // 2j from 2.0.
    EXPECT_EQ(parsed.value<NumberLiteral>(3).real, 2.0);
}

TEST(ParserValues, IdentifiersAreNormalised) {
    // Python compares identifiers in NFKC form, which turns the single ligature character into the
    // two letters f and i. In the import the normalised name is also joined without the spaces
    // around its dot, so both steps show in "fix.y".
    const Parsed parsed("\xef\xac\x81 = 1\nimport \xef\xac\x81x . y as z\n");  // U+FB01 'fi'
    EXPECT_EQ(parsed.get<Assign>(0).targets[0]->as<Name>()->id, "fi");
    EXPECT_EQ(parsed.get<Import>(1).names[0]->name, "fix.y");
}

TEST(ParserContexts, TargetsAreStoredOrDeleted) {
    // Each line becomes one statement, numbered from 0 to 5 in the checks below. Adding a line in
    // the middle shifts the later indices.
    const Parsed parsed(
        "a, [b, *c] = d\n"
        "del e.f, g[0]\n"
        "for h in i: pass\n"
        "with j as k: pass\n"
        "(l := 1)\n"
        "m.n += 1\n");
    const auto& assign = parsed.get<Assign>(0);
    const auto& tuple = *assign.targets[0]->as<Tuple>();
    EXPECT_EQ(tuple.context, ExpressionContext::store);
    const auto& list = *tuple.elements[1]->as<List>();
    EXPECT_EQ(list.elements[1]->context, ExpressionContext::store);
    // The store context must pass through the tuple, the list and the star down to c, since a name
    // left as load would look like a read of a variable that is being bound.
    EXPECT_EQ(list.elements[1]->as<Starred>()->value->context, ExpressionContext::store);
    EXPECT_EQ(assign.value->context, ExpressionContext::load);

    const auto& deletion = parsed.get<Delete>(1);
    EXPECT_EQ(deletion.targets.size(), 2u);
    EXPECT_EQ(deletion.targets[0]->context, ExpressionContext::del);
    // Only the attribute is deleted. The object e is read to reach it, so its context stays load.
    EXPECT_EQ(deletion.targets[0]->as<Attribute>()->value->context, ExpressionContext::load);
    EXPECT_EQ(parsed.get<For>(2).target->context, ExpressionContext::store);
    EXPECT_EQ(parsed.get<With>(3).items[0]->optional_vars->context, ExpressionContext::store);
    EXPECT_EQ(parsed.value<NamedExpr>(4).target->context, ExpressionContext::store);
    // An augmented target is both read and written, but like Python's own tree it is marked only
    // as a store.
    EXPECT_EQ(parsed.get<AugAssign>(5).target->context, ExpressionContext::store);
}

TEST(ParserStatements, AnnotatedAssignmentsKnowWhetherTheTargetIsSimple) {
    const Parsed parsed("a: int\n(b): int = 1\nc.d: int\n");
    // Simple means a bare name without parentheses. The parentheses around b are enough to clear
    // the flag although the target is still a name, and c.d is an attribute. Without an '=' the
    // value is null.
    EXPECT_TRUE(parsed.get<AnnAssign>(0).simple);
    EXPECT_EQ(parsed.get<AnnAssign>(0).value, nullptr);
    EXPECT_FALSE(parsed.get<AnnAssign>(1).simple);
    EXPECT_FALSE(parsed.get<AnnAssign>(2).simple);
}

TEST(ParserStatements, DefinitionsKeepNamesDecoratorsAndKeywordStarts) {
    const Parsed parsed(
        "@(d)\n@e . f ( 1 )\nasync def g[T, *Ts, **P](x): pass\nclass C(): pass\n"
        "class D: pass\n");
    const auto& function = parsed.get<FunctionDef>(0);
    EXPECT_TRUE(function.is_async);
    EXPECT_EQ(function.name, "g");
    EXPECT_EQ(parsed.text(function.name_range), "g");
    // The two decorator lines take 5 and 13 bytes, so the keyword is at 18, and 5 is the length of
    // "async". The range checked next starts at 0 instead, because it includes the decorators.
    // Code that wants the definition line must use keyword_start.
    EXPECT_EQ(parsed.text({function.keyword_start, function.keyword_start + 5}), "async");
    EXPECT_EQ(function.range.start, 0u);
    ASSERT_EQ(function.decorators.size(), 2u);
    // The decorator's range includes the '@' and the parentheses, while its expression covers only
    // d.
    EXPECT_EQ(parsed.text(function.decorators[0]->range), "@(d)");
    EXPECT_EQ(parsed.text(function.decorators[0]->expression->range), "d");
    EXPECT_EQ(parsed.text(function.decorators[1]->range), "@e . f ( 1 )");
    ASSERT_EQ(function.type_params.size(), 3u);
    EXPECT_EQ(function.type_params[1]->kind, TypeParameterKind::TypeVarTuple);
    EXPECT_EQ(function.type_params[2]->kind, TypeParameterKind::ParamSpec);
    EXPECT_EQ(function.type_params[2]->name, "P");
    // Empty parentheses still give an argument list, with the range "()". Only a class without
    // parentheses has a null pointer, so the two spellings can be told apart.
    ASSERT_NE(parsed.get<ClassDef>(1).arguments, nullptr);
    EXPECT_EQ(parsed.text(parsed.get<ClassDef>(1).arguments->range), "()");
    EXPECT_EQ(parsed.get<ClassDef>(2).arguments, nullptr);
}

TEST(ParserStatements, ImportsSpellModulesWithoutSpaces) {
    const Parsed parsed(
        "import a . b as c, d\nfrom ...e.f import (g as h, i,)\nfrom . import *\nglobal j, k\n");
    // The joined name "a.b" is not a slice of the source, whose range keeps the spaces. An alias
    // that is not given is an empty string, not a null.
    const auto& plain = parsed.get<Import>(0);
    EXPECT_EQ(plain.names[0]->name, "a.b");
    EXPECT_EQ(plain.names[0]->asname, "c");
    EXPECT_EQ(parsed.text(plain.names[0]->range), "a . b as c");
    EXPECT_TRUE(plain.names[1]->asname.empty());
    const auto& from = parsed.get<ImportFrom>(1);
    // Each leading dot is one level, and the dots are not part of module. With dots alone, as in
    // the next import, module is empty. The trailing comma inside the parentheses adds no third
    // name.
    EXPECT_EQ(from.level, 3u);
    EXPECT_EQ(from.module, "e.f");
    EXPECT_EQ(from.names.size(), 2u);
    EXPECT_EQ(parsed.get<ImportFrom>(2).module, "");
    EXPECT_EQ(parsed.get<ImportFrom>(2).names[0]->name, "*");
    EXPECT_EQ(parsed.get<Global>(3).names.size(), 2u);
    EXPECT_EQ(parsed.get<Global>(3).names[1], "k");
}

TEST(ParserStatements, IfClausesFormOneFlatList) {
    const Parsed parsed("if a:\n    pass\nelif b:\n    pass\nelif c: pass\nelse:\n    pass\n");
    const auto& branch = parsed.get<If>(0);
    // The list holds only what follows the first branch: two elif clauses and the else, so "if a"
    // itself is not among them. Python's own tree nests each elif inside the one before.
    ASSERT_EQ(branch.clauses.size(), 3u);
    EXPECT_NE(branch.clauses[1]->test, nullptr);
    // A null test marks the else clause, so code that walks the list must check it before reading
    // a condition.
    EXPECT_EQ(branch.clauses[2]->test, nullptr);
    EXPECT_EQ(parsed.text(branch.clauses[1]->range), "elif c: pass");
    EXPECT_EQ(parsed.text(branch.clauses[2]->range), "else:\n    pass");
}

TEST(ParserStatements, HandlersKnowStarsAndBareTuples) {
    const Parsed parsed(
        "try: pass\nexcept* E: pass\ntry: pass\nexcept A, B: pass\nfinally: pass\n");
    EXPECT_TRUE(parsed.get<Try>(0).is_star);
    const auto& plain = parsed.get<Try>(1);
    EXPECT_FALSE(plain.is_star);
    const auto* types = plain.handlers[0]->type->as<Tuple>();
    ASSERT_NE(types, nullptr);
    // The flag is what separates "except A, B" from "except (A, B)", since both give a tuple. The
    // range has no parentheses to include here.
    EXPECT_FALSE(types->parenthesized);
    EXPECT_EQ(parsed.text(types->range), "A, B");
    EXPECT_EQ(plain.finalbody.size(), 1u);
}

TEST(ParserExpressions, FStringsHoldTheirElements) {
    // In "b{{{x" the first two braces are an escaped one and the third opens the field. After {w}
    // is closed, the next brace ends the field and the text "c}}" follows.
    const Parsed parsed("'a' f'b{{{x = !r:>{w}}c}}'\nt'{y}' t'z'\n");
    const auto& string = parsed.value<FString>(0);
    ASSERT_EQ(string.parts.size(), 2u);
    // A plain string joined to an f-string stays a part of its own, with a decoded value in place
    // of elements.
    EXPECT_FALSE(string.parts[0]->is_formatted);
    EXPECT_EQ(string.parts[0]->value, "a");
    const auto elements = string.parts[1]->elements;
    ASSERT_EQ(elements.size(), 3u);
    // The range covers the doubled brace as written, three bytes, and the value holds it once.
    // Lengths of the two must not be mixed when positions are worked out.
    EXPECT_EQ(parsed.text(elements[0]->range), "b{{");
    EXPECT_EQ(elements[0]->value, "b{");
    const ReplacementField& field = *elements[1]->field;
    EXPECT_EQ(parsed.text(field.range), "{x = !r:>{w}}");
    // The '=' form keeps the source text up to the '!', including the spaces on both sides of the
    // equals sign, because Python prints it exactly as written.
    EXPECT_EQ(field.debug_text, "x = ");
    EXPECT_EQ(field.conversion, 'r');
    ASSERT_NE(field.format_spec, nullptr);
    EXPECT_EQ(parsed.text(field.format_spec->range), ">{w}");
    // The spec is split like the string around it: the text ">" and then the nested field for w.
    EXPECT_EQ(field.format_spec->elements.size(), 2u);
    EXPECT_EQ(parsed.text(elements[2]->range), "c}}");
    EXPECT_EQ(elements[2]->value, "c}");

    const auto& templates = parsed.value<TString>(1);
    EXPECT_EQ(templates.parts.size(), 2u);
    EXPECT_EQ(parsed.text(templates.range), "t'{y}' t'z'");
}

TEST(ParserExpressions, ParenthesesAreFlaggedAndRangesExcludeGrouping) {
    const Parsed parsed("f(x for x in y)\n(a, b)\na, b,\n((c))\nx[1:2, *d]\n");
    const auto& call = parsed.value<Call>(0);
    // The only pair of parentheses belongs to the call, so the argument list includes it and the
    // generator does not. That is why the generator is not marked as parenthesized.
    EXPECT_EQ(parsed.text(call.arguments.range), "(x for x in y)");
    const auto* generator = call.arguments.positional[0]->as<GeneratorExp>();
    ASSERT_NE(generator, nullptr);
    EXPECT_FALSE(generator->parenthesized);
    EXPECT_EQ(parsed.text(generator->range), "x for x in y");
    EXPECT_TRUE(parsed.value<Tuple>(1).parenthesized);
    EXPECT_FALSE(parsed.value<Tuple>(2).parenthesized);
    // The trailing comma is part of a bare tuple's range. For ((c)) neither pair of parentheses is
    // counted, and the name covers one byte.
    EXPECT_EQ(parsed.text(parsed.value<Tuple>(2).range), "a, b,");
    EXPECT_EQ(parsed.text(parsed.value<Name>(3).range), "c");
    const auto& subscript = parsed.value<Subscript>(4);
    EXPECT_EQ(parsed.text(subscript.slice->range), "1:2, *d");
}

TEST(ParserSoftKeywords, AreNamesUnlessTheyStartTheirStatement) {
    // The first word alone does not decide. "match(x)" is a call, but "match (x):" with a case
    // block is a statement, and "match[x]: int = 1" has a colon and is still an annotated
    // assignment. The same holds for type, which starts an alias only when a name follows it.
    const Parsed parsed(
        "match = 1\n"
        "match(x)\n"
        "match[x]: int = 1\n"
        "match x:\n    case _: pass\n"
        "match (x):\n    case case: pass\n"
        "type = 2\n"
        "type X = int\n"
        "_ = type(x)\n");
    EXPECT_TRUE(parsed.statement(0).is<Assign>());
    EXPECT_TRUE(parsed.value<Call>(1).func->is<Name>());
    EXPECT_TRUE(parsed.statement(2).is<AnnAssign>());
    const auto& match = parsed.get<Match>(3);
    const auto* wildcard = match.cases[0]->pattern->as<MatchAs>();
    ASSERT_NE(wildcard, nullptr);
    // The wildcard and a capture share one node type, and an empty name marks the wildcard. In the
    // next match the word case is an ordinary capture name.
    EXPECT_TRUE(wildcard->name.empty());
    const auto& second = parsed.get<Match>(4);
    EXPECT_EQ(second.cases[0]->pattern->as<MatchAs>()->name, "case");
    EXPECT_TRUE(parsed.statement(5).is<Assign>());
    EXPECT_TRUE(parsed.statement(6).is<TypeAlias>());
    EXPECT_TRUE(parsed.statement(7).is<Assign>());
}

TEST(ParserStatements, ParenthesisedWithItemsAreReadBothWays) {
    // After "with (" the meaning is open until the closing parenthesis and what follows it. With
    // 'as' after the parentheses, "(a, b)" is one tuple; with a colon it is two items. A single
    // name or a yield in parentheses is one item whose expression loses the grouping.
    const Parsed parsed(
        "with (a as b, c): pass\n"
        "with (a, b) as c: pass\n"
        "with (a, b): pass\n"
        "with (a): pass\n"
        "with (yield): pass\n");
    EXPECT_EQ(parsed.get<With>(0).items.size(), 2u);
    EXPECT_TRUE(parsed.get<With>(1).items[0]->context_expr->is<Tuple>());
    EXPECT_EQ(parsed.get<With>(2).items.size(), 2u);
    EXPECT_TRUE(parsed.get<With>(3).items[0]->context_expr->is<Name>());
    EXPECT_TRUE(parsed.get<With>(4).items[0]->context_expr->is<Yield>());
}

TEST(ParserSource, LineBreaksOfEveryKindEndStatements) {
    struct Case {
        const char* source;
        // The byte where the second statement starts, which shows how many bytes the first line
        // break took: "x = 1" has five, so CRLF gives 7 and a lone CR gives 6. The three bytes of
        // the mark shift 6 to 9.
        std::uint32_t second_start;
    };
    const Case cases[] = {
        {"x = 1\r\ny = 2\r\n", 7},
        {"x = 1\ry = 2\r", 6},
        {"x = 1\ny = 2", 6},
        {"\xef\xbb\xbfx = 1\ny = 2\n", 9},  // a leading byte-order mark keeps its bytes
    };
    for (const Case& c : cases) {
        const Parsed parsed(c.source);
        // Fatal, so a source that is split wrongly ends the test before the second statement is
        // asked for.
        ASSERT_EQ(parsed.result().module().body.size(), 2u) << c.source;
        EXPECT_EQ(parsed.statement(1).range.start, c.second_start) << c.source;
    }
}

TEST(ParserSource, KeepsCommentsAndItsOwnCopyOfTheText) {
    std::string source = "x = 1  # one\n# two\n";
    const ParsedModule parsed = parse_module(source);
    // Overwrites the caller's characters without changing the length. A tree or comment that still
    // pointed into this string would now show question marks in the checks below.
    source.assign(source.size(), '?');  // the tree does not depend on the caller's text
    ASSERT_EQ(parsed.comments().size(), 2u);
    EXPECT_EQ(parsed.source().substr(parsed.comments()[0].start, 5), "# one");
    EXPECT_EQ(parsed.module().body[0]->as<Assign>()->targets[0]->as<Name>()->id, "x");
}

TEST(ParserModes, ExpressionModeReadsOneExpression) {
    struct Case {
        const char* source;
        bool accepted;
    };
    // Only acceptance is checked here; where each refusal starts is covered by the tests of parser
    // errors. Both modes of failure matter to callers: the expression pointer must be set exactly
    // when ok() is true. In "a\nb" each line is valid, but the second goes beyond the one
    // expression.
    const Case cases[] = {
        {"a + b", true},   {"\n# comment\na, b\n\n", true},
        {"await x", true}, {"lambda: (yield)", true},
        {"", false},       {"  a", false},
        {"*a", false},     {"a, *b", false},
        {"x := 1", false}, {"yield x", false},
        {"a = 1", false},  {"a\nb", false},
    };
    for (const Case& c : cases) {
        const ParsedExpression parsed = parse_expression(c.source);
        EXPECT_EQ(parsed.ok(), c.accepted) << c.source;
        EXPECT_EQ(parsed.expression() != nullptr, c.accepted) << c.source;
    }
}

}  // namespace
}  // namespace tovra::platform::python_syntax
