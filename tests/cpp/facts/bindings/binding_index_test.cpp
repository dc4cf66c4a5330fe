/*
 * Traces names in small Python modules back to the imports or top-level list and tuple displays
 * that bind them, and splits expressions and parameter lists into names. The tests parse a source;
 * those on bindings then build an index from its module and query it, usually with the expression
 * in the last statement. That expression is a reference into the parsed tree, so each ParsedSource
 * is kept in a named variable while it is in use.
 */
#include "facts/bindings/binding_index.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facts/bindings/expression_parts.hpp"
#include "facts/families/parsed_source.hpp"

namespace tovra::facts::bindings {
namespace {

namespace ps = platform::python_syntax;
using families::ParsedSource;

// The value of the module's last statement, an expression statement.
const ps::Expression& last_expression(const ParsedSource& parsed) {
    // The source must end in an expression statement, because back() and the result of as are used
    // directly. The reference returned lives only as long as parsed.
    return *parsed.module().body.back()->as<ps::ExpressionStatement>()->value;
}

// Returns an optional so that a case can hold either a reference or std::nullopt and be compared
// directly with what the index gives.
std::optional<StaticReferenceRow> reference(std::string_view module, std::string_view name) {
    return StaticReferenceRow{std::string(module), std::string(name)};
}

// The head of a dotted name is replaced by the module it is bound to, the middle parts extend that
// module and the last part is the name. With "import tovra.testing as t", t.cases.RuleCase gives
// module tovra.testing.cases and name RuleCase.
TEST(BindingIndex, ResolvesThroughTopLevelImportsOnly) {
    struct Case {
        std::string source;  // the last line is the expression resolved
        // Holds std::nullopt where the expression must not resolve.
        std::optional<StaticReferenceRow> expected;
    };
    const std::vector<Case> cases = {
        {"import tovra\ntovra.evaluate_rule", reference("tovra", "evaluate_rule")},
        {"from tovra import RuleCase as Case\nCase", reference("tovra", "RuleCase")},
        {"import tovra.testing as t\nt.cases.RuleCase",
         reference("tovra.testing.cases", "RuleCase")},
        {"import a.b\na.b.c", reference("a.b", "c")},
        // `import tovra.testing` binds `tovra` to the package itself.
        {"import tovra.testing\ntovra.RuleCase", reference("tovra", "RuleCase")},
        {"import tovra.testing\ntovra.testing.RuleCase", reference("tovra.testing", "RuleCase")},
        // Two modules under one name resolve to nothing; the same one twice still resolves.
        {"import tovra as x\nimport other as x\nx.evaluate_rule", std::nullopt},
        {"import tovra as x\nimport tovra as x\nx.evaluate_rule",
         reference("tovra", "evaluate_rule")},
        {"from tovra import f\nfrom other import f\nf", std::nullopt},
        // Any other top-level binding hides the import, before it or after it.
        {"from tovra import evaluate_rule\ndef evaluate_rule(): ...\nevaluate_rule", std::nullopt},
        {"RuleCase = None\nfrom tovra import RuleCase\nRuleCase", std::nullopt},
        {"from tovra import RuleCase\nRuleCase: object\nRuleCase", std::nullopt},
        {"from tovra import RuleCase\nclass RuleCase: ...\nRuleCase", std::nullopt},
        // Imports below the top level, relative and star imports bind nothing here.
        {"if TYPE_CHECKING:\n    from tovra import RuleCase\nRuleCase", std::nullopt},
        {"def f():\n    from tovra import RuleCase\nRuleCase", std::nullopt},
        {"from .tovra import RuleCase\nRuleCase", std::nullopt},
        {"from tovra import *\nRuleCase", std::nullopt},
        // A from-imported head is not followed, nor a module head used alone.
        {"from pkg import sub\nsub.f", std::nullopt},
        {"import tovra\ntovra", std::nullopt},
        // Not a pure dotted name.
        {"import tovra\ntovra.make().RuleCase", std::nullopt},
        {"import tovra\ntovra[0].RuleCase", std::nullopt},
        {"import tovra\n(tovra).RuleCase", reference("tovra", "RuleCase")},
    };
    for (const Case& c : cases) {
        const ParsedSource parsed(c.source);
        const BindingIndex index(parsed.module());
        // The empty second argument means that no local names hide the module's bindings.
        EXPECT_EQ(index.resolve_expression(last_expression(parsed), {}), c.expected) << c.source;
    }
}

// The same call is asked about twice, and only the set of local names changes the answer.
TEST(BindingIndex, LocalNamesHideModuleBindings) {
    const ParsedSource parsed("from tovra import RuleCase\nRuleCase(1)");
    const BindingIndex index(parsed.module());
    EXPECT_TRUE(index.is_rule_case_call(last_expression(parsed), {}));
    EXPECT_FALSE(index.is_rule_case_call(last_expression(parsed), {"RuleCase"}));
    // This name resolves to the import but is not called, so it must not count as a rule case
    // call.
    const ParsedSource name_only("from tovra import RuleCase\nRuleCase");
    EXPECT_FALSE(
        BindingIndex(name_only.module()).is_rule_case_call(last_expression(name_only), {}));
}

TEST(BindingIndex, SequenceAssignmentsKeepTopLevelDisplaysUnderEveryName) {
    const ParsedSource parsed(
        "CASES = [a, b]\nTYPED: list = (a,)\nX = Y = [a]\nCALLED = make()\nCALLED += [c]\n"
        "A, B = [x], [y]\nBARE: list\nTWICE = [1]\nTWICE = (2,)\nif c:\n    INNER = [1]\n");
    const BindingIndex index(parsed.module());
    // A list, an annotated tuple and a chained assignment each leave one entry under each name
    // they bind.
    for (const std::string_view name : {"CASES", "TYPED", "X", "Y"}) {
        EXPECT_EQ(index.sequence_assignments(name).size(), 1u) << name;
    }
    // None of these has a display of its own at the top level: CALLED gets a call and then an
    // augmented assignment, A and B are unpacked from a tuple, BARE has no value, and INNER is
    // assigned under an if.
    for (const std::string_view name : {"CALLED", "A", "B", "BARE", "INNER"}) {
        EXPECT_TRUE(index.sequence_assignments(name).empty()) << name;
    }
    // A second assignment does not replace the first; the list and the tuple are both kept.
    EXPECT_EQ(index.sequence_assignments("TWICE").size(), 2u);
    // X = Y = [a] contains a single display, so the entries under the two names are equal.
    EXPECT_EQ(index.sequence_assignments("X").front(), index.sequence_assignments("Y").front());
}

// Names and attribute accesses give parts, and parentheses leave no trace. A call, a subscript or
// a string literal at the base makes the whole expression give nothing.
TEST(ExpressionParts, PureDottedNamesOnly) {
    struct Case {
        std::string expression;
        std::optional<std::vector<std::string>> parts;
    };
    using Parts = std::vector<std::string>;
    const std::vector<Case> cases = {
        {"a", Parts{"a"}},       {"a.b.c", Parts{"a", "b", "c"}}, {"(a).b", Parts{"a", "b"}},
        {"a().b", std::nullopt}, {"a[0].b", std::nullopt},        {"'x'.upper", std::nullopt},
    };
    for (const Case& c : cases) {
        const ParsedSource parsed(c.expression);
        EXPECT_EQ(expression_parts(last_expression(parsed)), c.parts) << c.expression;
    }
    // A chain of any length is read in a loop.
    std::string chain = "a";
    for (int i = 0; i < 20000; ++i) {
        chain += ".b";
    }
    const ParsedSource long_chain(chain);
    // The head "a" and 20000 times ".b" make 20001 parts. The attributes nest as deep as the chain
    // is long, so reading them by recursion could exhaust the stack.
    EXPECT_EQ(expression_parts(last_expression(long_chain))->size(), 20001u);
}

// The order is by group, not by source position: positional-only a, plain b, keyword-only d, then
// *c and **e, although c is written before d.
TEST(ExpressionParts, ParameterNamesInGroupOrder) {
    const ParsedSource parsed("def f(a, /, b, *c, d, **e): ...\nlambda: 0");
    const auto* function = parsed.module().body.front()->as<ps::FunctionDef>();
    EXPECT_EQ(all_parameter_names(*function->parameters),
              (std::vector<std::string_view>{"a", "b", "d", "c", "e"}));
    // Only b is plain: a is positional-only, d is keyword-only, and c and e collect extra
    // arguments.
    EXPECT_EQ(plain_argument_names(*function->parameters), (std::vector<std::string>{"b"}));
}

}  // namespace
}  // namespace tovra::facts::bindings
