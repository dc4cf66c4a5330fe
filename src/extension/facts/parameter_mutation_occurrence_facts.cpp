#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/locations.hpp"
#include "extension/facts/model_objects/model_calls.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;
using tovra::facts::families::parameter_mutation_occurrence::ParameterMutationOccurrenceRow;
using tovra::facts::program::ProgramHandle;

// ParameterMutationOccurrenceFact(function name, parameter name, kind, SL, returned, dunder,
// setter).
OwnedRef occurrence_object(PyObject* type, PyObject* path,
                           const ParameterMutationOccurrenceRow& row) {
    return model_objects::call_model(
        type, [&] { return cpython::new_str(row.function_name); },
        [&] { return cpython::new_str(row.parameter_name); },
        [&] { return cpython::new_str(row.parameter_kind); },
        [&] { return model_objects::location_object(path, row.line, row.column); },
        [&] { return cpython::new_bool(row.is_returned); },
        [&] { return cpython::new_bool(row.is_dunder); },
        [&] { return cpython::new_bool(row.is_setter); });
}

OwnedRef occurrence_objects(const ProgramHandle& program, PyObject* path) {
    return model_objects::record_tuple(
        "ParameterMutationOccurrenceFact", program.parameter_mutation_occurrence_rows(),
        [path](PyObject* type, const ParameterMutationOccurrenceRow& row) {
            return occurrence_object(type, path, row);
        });
}

constexpr binding::Signature kParameterMutationOccurrenceFacts{
    "parameter_mutation_occurrence_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function parameter_mutation_occurrence_facts =
    binding::function<kParameterMutationOccurrenceFacts, occurrence_objects>();

}  // namespace tovra::extension::facts
