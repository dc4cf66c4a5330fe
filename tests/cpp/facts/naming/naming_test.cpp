/*
 * Checks the naming helpers, which decide from syntax alone what a decorator, base class, class,
 * alias, guard or assignment is called or counts as. Each case is a small Python source parsed by
 * FirstStatement, which owns the tree and lends out its first statement, class or expression.
 * Nodes and name views returned by the helpers are used only while that object is alive. The tests
 * are mostly tables of source and expected answer, with near misses beside the matches to mark
 * where each rule stops.
 */
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "facts/naming/classes.hpp"
#include "facts/naming/names.hpp"
#include "facts/naming/statements.hpp"
#include "platform/python_syntax/parser.hpp"

namespace tovra::facts::naming {
namespace {

// One parsed module whose first statement the predicates look at.
class FirstStatement {
  public:
    // Checks here are non-fatal because gtest's ASSERT macros cannot be used in a constructor. The
    // source must hold at least one statement, since the accessors take the front of the body.
    explicit FirstStatement(std::string_view source)
        : parsed_(python_syntax::parse_module(source)) {
        EXPECT_TRUE(parsed_.ok()) << source;
        EXPECT_FALSE(parsed_.module().body.empty()) << source;
    }
    const python_syntax::Statement& statement() const { return *parsed_.module().body.front(); }
    // The source has to start with a class. Decorators belong to the class statement, so `@a`
    // followed by `class P` still qualifies.
    const python_syntax::ClassDef& class_definition() const {
        const auto* definition = statement().as<python_syntax::ClassDef>();
        EXPECT_NE(definition, nullptr);
        return *definition;
    }
    // The value of the first statement, an expression statement.
    const python_syntax::Expression& expression() const {
        return *statement().as<python_syntax::ExpressionStatement>()->value;
    }

  private:
    // Several tests pass a temporary string that is gone once the constructor returns, so the
    // parsed module must not depend on the caller's buffer.
    python_syntax::ParsedModule parsed_;
};

// Calls are transparent at any point of the chain, so `a(1).b(2).c` reads as a.b.c. Anything else
// that is not a name or attribute cuts off what lies beneath it: `a[0].b.c()` keeps only b.c. When
// such an expression is itself the outermost part, as in `a.b[0]` or a lambda, nothing is left and
// the name is empty.
TEST(DecoratorName, ReadsCallsThroughAndKeepsOnlyTheNamedChain) {
    const std::pair<std::string, std::string> cases[] = {
        {"dataclass", "dataclass"},
        {"dataclasses.dataclass(frozen=True)", "dataclasses.dataclass"},
        {"a.b(1)", "a.b"},
        {"f()()", "f"},
        {"a().b", "a.b"},
        {"a(1).b(2).c", "a.b.c"},
        {"a[0].b", "b"},
        {"a[0].b.c()", "b.c"},
        {"a.b[0]", ""},
        {"(lambda f: f)", ""},
        {"(x := d)", ""},
        {"'s'.join", "join"},
    };
    for (const auto& [decorator, name] : cases) {
        // The decorator needs a definition under it to parse, so a dummy function is added.
        const FirstStatement parsed("@" + decorator + "\ndef f(): pass\n");
        const auto& function = *parsed.statement().as<python_syntax::FunctionDef>();
        EXPECT_EQ(decorator_name(*function.decorators.front()->expression), name) << decorator;
    }
}

TEST(DecoratorName, LongAttributeChains) {
    // Ten thousand calls and attributes nested in one another, a depth at which one recursive call
    // per link could exhaust the stack.
    std::string chain = "a";
    for (int i = 0; i < 10000; ++i) {
        chain += ".b()";
    }
    const FirstStatement parsed(chain + "\n");
    const std::string name = decorator_name(parsed.expression());
    // One byte for a and two for each ".b", 20,001 in total; the calls add nothing.
    EXPECT_EQ(name.size(), 1 + 10000 * 2);
    // Pieces run from the root outwards, although the tree is entered at the last link.
    EXPECT_EQ(name.substr(0, 6), "a.b.b.");
}

// Subscripts are peeled off first and then the last attribute or the plain name is taken, so
// `x.Base[T][U]` gives Base. Unlike decorator_name, a call is not read through: `f()` has no name
// here. `f().Base` has one, because what stands before the last piece does not matter.
TEST(SubscriptBaseName, LastPieceThroughSubscripts) {
    const std::pair<std::string, std::optional<std::string_view>> cases[] = {
        {"Generic[T]", "Generic"},
        {"x.Base[T][U]", "Base"},
        {"pydantic.BaseModel", "BaseModel"},
        {"Name", "Name"},
        {"f()", std::nullopt},
        {"f()[0]", std::nullopt},
        {"'BaseModel'", std::nullopt},
        {"f().Base", "Base"},
    };
    for (const auto& [expression, name] : cases) {
        const FirstStatement parsed(expression + "\n");
        EXPECT_EQ(subscript_base_name(parsed.expression()), name) << expression;
    }
}

TEST(ClassBaseExpressions, PositionalBasesOnlyInOrder) {
    const FirstStatement parsed("class A(b.Base[T], f(), C, *more, metaclass=M, **kw): pass\n");
    std::vector<std::string_view> names;
    for (const auto* base : class_base_expressions(parsed.class_definition())) {
        // Bases without a readable name, such as `f()`, are skipped here, so the expected list
        // shows the order of the named ones only.
        if (const auto name = subscript_base_name(*base)) {
            names.push_back(*name);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string_view>{"Base", "C"}));
    // A class without parentheses and one with empty parentheses both give an empty list.
    EXPECT_TRUE(class_base_expressions(FirstStatement("class A: pass").class_definition()).empty());
    EXPECT_TRUE(
        class_base_expressions(FirstStatement("class A(): pass").class_definition()).empty());
}

// A leading underscore keeps a class from being a model but not from being a type, as _Settings
// and _Proto show. Model takes precedence over type: M with both BaseModel and Protocol, or a
// dataclass deriving from Enum, is only a model. Exception is judged separately, so
// ColorError(Enum) is both type and exception.
TEST(ClassPredicates, ModelTypeAndExceptionClasses) {
    struct Case {
        std::string source;
        bool model;
        bool type;
        bool exception;
    };
    // The near misses set the matching rules. Decorator names match by their ending, so
    // my_dataclass counts and dataclass_like does not. Enum must be the entire last piece of a
    // base, so SomeEnum fails, and `metaclass=Enum` is no base. Exceptions go by an ending of the
    // class name or of a base, which admits DomainError but not Errors.
    const Case cases[] = {
        {"class _Settings(BaseModel): pass", false, false, false},
        {"class Settings(pydantic.BaseModel[T]): pass", true, false, false},
        {"@dataclass\nclass Point: pass", true, false, false},
        {"@my_dataclass\nclass P: pass", true, false, false},
        {"@dataclass_like\nclass P: pass", false, false, false},
        {"@dataclasses.dataclass(frozen=True)\nclass _P: pass", false, false, false},
        {"@dataclass\nclass Color(Enum): pass", true, false, false},
        {"class Color(Enum): pass", false, true, false},
        {"class _Proto(typing.Protocol): pass", false, true, false},
        {"class M(BaseModel, Protocol): pass", true, false, false},
        {"class E(SomeEnum): pass", false, false, false},
        {"class E(Enum, metaclass=Meta): pass", false, true, false},
        {"class E(metaclass=Enum): pass", false, false, false},
        {"class T(TypedDict, total=False): pass", false, true, false},
        {"class N(typing.NamedTuple[int]): pass", false, true, false},
        {"class F(IntFlag): pass", false, true, false},
        {"class Error: pass", false, false, true},
        {"class ParseException: pass", false, false, true},
        {"class Missing(KeyError): pass", false, false, true},
        {"class Domain(errors.DomainError): pass", false, false, true},
        {"class Errors: pass", false, false, false},
        {"class Oops(Exception[T]): pass", false, false, true},
        {"class ColorError(Enum): pass", false, true, true},
    };
    for (const Case& c : cases) {
        const FirstStatement parsed(c.source);
        EXPECT_EQ(is_model_class(parsed.class_definition()), c.model) << c.source;
        EXPECT_EQ(is_type_class(parsed.class_definition()), c.type) << c.source;
        EXPECT_EQ(is_exception_class(parsed.class_definition()), c.exception) << c.source;
        // The combined result must agree with the separate predicates for each source, so callers
        // can use either.
        const ClassKinds kinds = class_kinds(parsed.class_definition());
        EXPECT_EQ(kinds.is_model, c.model) << c.source;
        EXPECT_EQ(kinds.is_type, c.type) << c.source;
        EXPECT_EQ(kinds.is_exception, c.exception) << c.source;
        // The table has no column for this flag, so it is checked against dataclass_decorator
        // itself.
        EXPECT_EQ(kinds.has_dataclass_decorator,
                  dataclass_decorator(parsed.class_definition()) != nullptr)
            << c.source;
    }
}

TEST(DataclassDecorator, FirstDecoratorNamedLikeADataclass) {
    const FirstStatement parsed(
        "@a\n@dataclasses.dataclass\n@dataclass(frozen=True)\nclass P: pass");
    const auto* decorator = dataclass_decorator(parsed.class_definition());
    ASSERT_NE(decorator, nullptr);
    // Compares node addresses: the second decorator is meant, not the third, which would match as
    // well.
    EXPECT_EQ(decorator, parsed.class_definition().decorators[1]);
    EXPECT_EQ(dataclass_decorator(FirstStatement("@a\nclass P: pass").class_definition()), nullptr);
}

// The annotation counts by its last piece and needs no value, so `Alias: TypeAlias` alone is
// enough. A quoted annotation, an attribute target or a leading underscore rules it out; the
// underscore also rules out a `type` statement.
TEST(PublicTypeAlias, AnnotatedAliasesAndTypeStatements) {
    const std::pair<std::string, bool> cases[] = {
        {"Alias: TypeAlias = int", true},
        {"Alias: typing.TypeAlias = int", true},
        {"Alias: TypeAlias", true},
        {"_Alias: TypeAlias = int", false},
        {"Alias: 'TypeAlias' = int", false},
        {"a.b: TypeAlias = int", false},
        {"Alias = int", false},
        {"type T = int", true},
        {"type T[X] = list[X]", true},
        {"type _T = int", false},
    };
    for (const auto& [source, expected] : cases) {
        EXPECT_EQ(is_public_type_alias(FirstStatement(source).statement()), expected) << source;
    }
}

// Only two shapes count. The name TYPE_CHECKING must stand bare, although the import mapping also
// accepts `typing.TYPE_CHECKING`. The comparison must be a single `==` with __name__ on the left
// and a plain string on the right. The string is compared by value, so "__ma" followed by 'in__'
// matches, while f-strings and bytes do not.
TEST(NonexecutingGuard, BareTypeCheckingOrTheMainComparison) {
    const std::pair<std::string, bool> cases[] = {
        {"TYPE_CHECKING", true},
        {"typing.TYPE_CHECKING", false},
        {"__name__ == '__main__'", true},
        {"__name__ == \"__ma\" 'in__'", true},
        {"__name__ == f'__main__'", false},
        {"__name__ == b'__main__'", false},
        {"'__main__' == __name__", false},
        {"__name__ != '__main__'", false},
        {"__name__ == '__main__' == x", false},
        {"__name__ == '__main__' and x", false},
        {"__name__ == 'main'", false},
        {"not TYPE_CHECKING", false},
    };
    for (const auto& [test, expected] : cases) {
        EXPECT_EQ(is_nonexecuting_guard(FirstStatement(test).expression()), expected) << test;
    }
}

// Each target is judged by itself: `a = x.y = b = 1` loses only the attribute. Tuples are not
// opened, and an annotation counts even without a value. Augmented assignment gives nothing here,
// unlike the assigned names in the mapping rows.
TEST(AssignmentTargetNames, PlainNameTargetsOnly) {
    using Names = std::vector<std::string_view>;
    const std::pair<std::string, Names> cases[] = {
        {"a = b = 1", {"a", "b"}},
        {"a, b = 1, 2", {}},
        {"a = x.y = b = 1", {"a", "b"}},
        {"x: int", {"x"}},
        {"x: int = 1", {"x"}},
        {"(x): int = 1", {"x"}},
        {"x.y: int = 1", {}},
        {"x += 1", {}},
        {"type X = int", {}},
        {"f()", {}},
    };
    for (const auto& [source, names] : cases) {
        // The temporary FirstStatement lives until the comparison has finished, so views into its
        // tree are still valid.
        EXPECT_EQ(assignment_target_names(FirstStatement(source).statement()), names) << source;
    }
}

// Any decorator in the list may match, not just the first, and async functions count. The last
// piece must be exactly rule, so rules, my_rule and `rule.other` fail. `x[0].rule` passes because
// the subscript only removes what comes before it. A class decorated this way does not qualify.
TEST(RuleDecoratedFunction, LastDottedPieceIsRule) {
    const std::pair<std::string, bool> cases[] = {
        {"@rule\ndef f(): pass", true},
        {"@rule('x')\ndef f(): pass", true},
        {"@tovra.rule\ndef f(): pass", true},
        {"@pkg.rules.rule(code=1)\nasync def f(): pass", true},
        {"@other\n@rule\ndef f(): pass", true},
        {"@rules\ndef f(): pass", false},
        {"@my_rule\ndef f(): pass", false},
        {"@rule.other\ndef f(): pass", false},
        {"@x[0].rule\ndef f(): pass", true},
        {"def rule(): pass", false},
        {"@rule\nclass C: pass", false},
    };
    for (const auto& [source, expected] : cases) {
        EXPECT_EQ(is_rule_decorated_function(FirstStatement(source).statement()), expected)
            << source;
    }
}

}  // namespace
}  // namespace tovra::facts::naming
