#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/locations.hpp"
#include "extension/facts/model_objects/model_calls.hpp"
#include "extension/facts/model_objects/model_types.hpp"
#include "facts/families/evaluate_rule_call/extract_evaluate_rule_call.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;
using tovra::facts::bindings::StaticReferenceRow;
using tovra::facts::families::evaluate_rule_call::EvaluateRuleCallRow;
using tovra::facts::program::ProgramHandle;

OwnedRef optional_parts(const std::optional<std::vector<std::string>>& parts) {
    return parts ? model_objects::name_tuple(*parts) : cpython::none();
}

// StaticReferenceFact(module, name), or None.
OwnedRef optional_reference(const std::optional<StaticReferenceRow>& reference) {
    if (!reference) {
        return cpython::none();
    }
    const OwnedRef type = model_objects::model_type("StaticReferenceFact");
    return model_objects::call_model(
        type.get(), [&] { return cpython::new_str(reference->module); },
        [&] { return cpython::new_str(reference->name); });
}

// EvaluateRuleCallFact with its eleven arguments, built in order.
OwnedRef call_object(PyObject* type, PyObject* path, const EvaluateRuleCallRow& row) {
    return model_objects::call_model(
        type, [&] { return model_objects::location_object(path, row.line, row.column); },
        [&] { return model_objects::optional_name(row.function_name); },
        [&] { return model_objects::optional_location(path, row.function_position); },
        [&] { return optional_parts(row.rule_parts); },
        [&] { return model_objects::optional_location(path, row.rule_position); },
        [&] { return optional_reference(row.rule_reference); },
        [&] { return optional_parts(row.case_parts); },
        [&] { return model_objects::optional_location(path, row.case_position); },
        [&] { return model_objects::type_member("RuleCaseForm", row.form); },
        [&] { return model_objects::location_tuple(path, row.rule_case_positions); },
        [&] { return cpython::new_bool(row.case_unverified); });
}

// The rows have no slot in the program's cache: every call extracts them afresh.
OwnedRef evaluate_rule_call_objects(const ProgramHandle& program, PyObject* path) {
    const auto rows = tovra::facts::families::evaluate_rule_call::evaluate_rule_call_rows(
        program.module(), program.lines(), program.source());
    return model_objects::record_tuple("EvaluateRuleCallFact", rows,
                                       [path](PyObject* type, const EvaluateRuleCallRow& row) {
                                           return call_object(type, path, row);
                                       });
}

constexpr binding::Signature kEvaluateRuleCallFacts{"evaluate_rule_call_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function evaluate_rule_call_facts =
    binding::function<kEvaluateRuleCallFacts, evaluate_rule_call_objects>();

}  // namespace tovra::extension::facts
