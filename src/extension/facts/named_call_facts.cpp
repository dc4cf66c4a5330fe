/*
 * Converts named call rows into a tuple of NamedCallFact objects, with the definitions around each
 * call and its literal arguments nested inside. Literal values arrive as a variant: strings and
 * integers are still source text and are evaluated by Python itself, while the other kinds are
 * already decoded and become objects directly. An argument's value is built before its index and
 * kind, so a literal that Python rejects ends the conversion there.
 */
#include <string>
#include <variant>

#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/facts/model_objects/rule_authoring_objects.hpp"
#include "extension/functions.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
namespace rule_call = tovra::facts::families::rule_call;
using namespace model_objects;

// A str literal is evaluated from its source text by `ast.literal_eval`, in parentheses so that
// a concatenation spread over lines reads as one expression.
OwnedRef string_value(const rule_call::SourceText& literal) {
    const OwnedRef evaluate = cpython::import_attribute("ast", "literal_eval");
    if (!evaluate) {
        return {};
    }
    // For two adjacent literals 'a' and 'b' on separate lines, the parentheses make Python read
    // one expression with the value 'ab'. Without them the line break would end the expression and
    // the second literal would be a syntax error.
    const OwnedRef text = cpython::new_str("(" + std::string(literal.text) + ")");
    return cpython::call(evaluate.get(), {text.get()});
}

// Any integer literal form Python takes: `int(text, 0)`.
OwnedRef integer_value(const rule_call::IntegerText& literal) {
    const OwnedRef to_int = cpython::import_attribute("builtins", "int");
    if (!to_int) {
        return {};
    }
    const OwnedRef text = cpython::new_str(literal.text);
    // Base 0 makes `int` read the prefix and underscores as Python source does: 0x1F gives 31 and
    // 1_000 gives 1000. The number never passes through a C++ integer, so its width is not limited
    // to 64 bits.
    const OwnedRef base = cpython::new_int(0);
    return cpython::call(to_int.get(), {text.get(), base.get()});
}

OwnedRef literal_value(const rule_call::LiteralValue& value) {
    return std::visit(
        [](const auto& held) -> OwnedRef {
            using Held = std::decay_t<decltype(held)>;
            // The branches are chosen at compile time by exact type, so a held bool cannot be
            // taken for a number through an implicit conversion.
            if constexpr (std::is_same_v<Held, rule_call::SourceText>) {
                return string_value(held);
            } else if constexpr (std::is_same_v<Held, rule_call::ByteString>) {
                return cpython::new_bytes(held.bytes);
            } else if constexpr (std::is_same_v<Held, rule_call::IntegerText>) {
                return integer_value(held);
            } else if constexpr (std::is_same_v<Held, double>) {
                return cpython::new_float(held);
            } else if constexpr (std::is_same_v<Held, rule_call::ComplexValue>) {
                return OwnedRef(PyComplex_FromDoubles(held.real, held.imaginary));
            } else if constexpr (std::is_same_v<Held, bool>) {
                return cpython::new_bool(held);
            } else {
                // An alternative with no branch above becomes None, and so would one newly added
                // to the variant.
                return cpython::none();
            }
        },
        value);
}

// The value is built before the other arguments.
constexpr auto kLiteralArgumentFact =
    model("LiteralArgumentFact", field(&rule_call::LiteralArgumentRow::index, integer),
          field(&rule_call::LiteralArgumentRow::kind, text),
          early(field(&rule_call::LiteralArgumentRow::value, converted<literal_value>)));

using NamedCall = rule_call::RuleNamedCallRow;
// The main call table of the module declaration facts calls the same class with only the first two
// of these arguments, so location and callee name must keep their places. A missing nearest class
// or function becomes None, while no enclosing ones give an empty tuple.
constexpr auto kNamedCallFact =
    model("NamedCallFact", field(itself, location), field(&NamedCall::callee_name, optional(text)),
          field(&NamedCall::callee, object<kQualifiedReference>),
          field(&NamedCall::nearest_class, optional(object<kDefinitionIdentity>)),
          field(&NamedCall::nearest_function, optional(object<kDefinitionIdentity>)),
          field(&NamedCall::enclosing_classes, each(object<kDefinitionIdentity>)),
          field(&NamedCall::enclosing_functions, each(object<kDefinitionIdentity>)),
          field(&NamedCall::in_loop, flag),
          field(&NamedCall::literal_arguments, records<kLiteralArgumentFact>),
          field(&NamedCall::discarded, flag), field(&NamedCall::calls_super, flag));

}  // namespace

constinit const binding::Function named_call_facts =
    fact_function<"named_call_facts", &ProgramHandle::named_call_rows, records<kNamedCallFact>>();

}  // namespace tovra::extension::facts
