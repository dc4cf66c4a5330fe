#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/locations.hpp"
#include "extension/facts/model_objects/model_calls.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;
using tovra::facts::families::parameter_mutation::ParameterMutationRow;
using tovra::facts::program::ProgramHandle;

// ParameterMutationFact(function name, parameter name, SL, returned, dunder, setter).
OwnedRef mutation_object(PyObject* type, PyObject* path, const ParameterMutationRow& row) {
    return model_objects::call_model(
        type, [&] { return cpython::new_str(row.function_name); },
        [&] { return cpython::new_str(row.parameter_name); },
        [&] { return model_objects::location_object(path, row.line, row.column); },
        [&] { return cpython::new_bool(row.is_returned); },
        [&] { return cpython::new_bool(row.is_dunder); },
        [&] { return cpython::new_bool(row.is_setter); });
}

OwnedRef parameter_mutation_objects(const ProgramHandle& program, PyObject* path) {
    return model_objects::record_tuple(
        "ParameterMutationFact", program.parameter_mutation_rows(),
        [path](PyObject* type, const ParameterMutationRow& row) {
            return mutation_object(type, path, row);
        });
}

constexpr binding::Signature kParameterMutationFacts{"parameter_mutation_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function parameter_mutation_facts =
    binding::function<kParameterMutationFacts, parameter_mutation_objects>();

}  // namespace tovra::extension::facts
