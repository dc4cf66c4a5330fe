#include <variant>
#include <vector>

#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/locations.hpp"
#include "extension/facts/model_objects/model_calls.hpp"
#include "extension/facts/model_objects/model_types.hpp"
#include "extension/facts/model_objects/rule_authoring_objects.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
namespace rule_call = tovra::facts::families::rule_call;
using cpython::OwnedRef;
using tovra::facts::program::ProgramHandle;

// A str literal is evaluated from its source text by `ast.literal_eval`, in parentheses so that
// a concatenation spread over lines reads as one expression.
OwnedRef string_value(const rule_call::SourceText& literal) {
    const OwnedRef evaluate = cpython::import_attribute("ast", "literal_eval");
    if (!evaluate) {
        return {};
    }
    const OwnedRef text = cpython::new_str("(" + literal.text + ")");
    return cpython::call(evaluate.get(), {text.get()});
}

// Any integer literal form Python takes: `int(text, 0)`.
OwnedRef integer_value(const rule_call::IntegerText& literal) {
    const OwnedRef to_int = cpython::import_attribute("builtins", "int");
    if (!to_int) {
        return {};
    }
    const OwnedRef text = cpython::new_str(literal.text);
    const OwnedRef base = cpython::new_int(0);
    return cpython::call(to_int.get(), {text.get(), base.get()});
}

OwnedRef literal_value(const rule_call::LiteralValue& value) {
    return std::visit(
        [](const auto& held) -> OwnedRef {
            using Held = std::decay_t<decltype(held)>;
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
                return cpython::none();
            }
        },
        value);
}

// The tuple of LiteralArgumentFact(index, kind, value): the class is fetched first, also for a
// call without literal arguments; then each value, then its object.
OwnedRef literal_arguments(const std::vector<rule_call::LiteralArgumentRow>& rows) {
    const OwnedRef type = model_objects::model_type("LiteralArgumentFact");
    if (!type) {
        return {};
    }
    return model_objects::record_tuple(
        type.get(), rows, [](PyObject* type, const rule_call::LiteralArgumentRow& row) {
            OwnedRef value = literal_value(row.value);
            if (!value) {
                return OwnedRef();
            }
            return model_objects::call_model(
                type, [&] { return cpython::new_int(row.index); },
                [&] { return cpython::new_str(row.kind); }, [&] { return std::move(value); });
        });
}

// NamedCallFact(SL, callee_name, callee, nearest_class, nearest_function, enclosing_classes,
// enclosing_functions, in_loop, literal_arguments, discarded, calls_super), built in that order.
OwnedRef named_call_object(PyObject* type, const rule_call::RuleNamedCallRow& row, PyObject* path) {
    using namespace model_objects;
    return call_model(
        type, [&] { return location_object(path, row.line, row.column); },
        [&] { return optional_name(row.callee_name); },
        [&] { return qualified_reference_object(row.callee); },
        [&] { return optional_definition_identity(path, row.nearest_class.get()); },
        [&] { return optional_definition_identity(path, row.nearest_function.get()); },
        [&] { return definition_identity_tuple(path, row.enclosing_classes); },
        [&] { return definition_identity_tuple(path, row.enclosing_functions); },
        [&] { return cpython::new_bool(row.in_loop); },
        [&] { return literal_arguments(row.literal_arguments); },
        [&] { return cpython::new_bool(row.discarded); },
        [&] { return cpython::new_bool(row.calls_super); });
}

OwnedRef named_call_objects(const ProgramHandle& program, PyObject* path) {
    const OwnedRef type = model_objects::model_type("NamedCallFact");
    if (!type) {
        return {};
    }
    return model_objects::record_tuple(
        type.get(), program.named_call_rows(),
        [path](PyObject* type, const rule_call::RuleNamedCallRow& row) {
            return named_call_object(type, row, path);
        });
}

constexpr binding::Signature kNamedCallFacts{"named_call_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function named_call_facts =
    binding::function<kNamedCallFacts, named_call_objects>();

}  // namespace tovra::extension::facts
