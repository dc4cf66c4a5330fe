#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/locations.hpp"
#include "extension/facts/model_objects/model_calls.hpp"
#include "extension/facts/model_objects/model_types.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;
using model_objects::location_tuple;
using tovra::facts::program::ProgramHandle;

// PytestModuleFacts(is_empty_or_docstring_only, non_dataclass_statements, non_test_functions,
// test_case_constants, private_assignments_after_tests).
OwnedRef test_module_facts_object(const ProgramHandle& program, PyObject* path) {
    const auto& rows = program.test_module_rows();
    const OwnedRef type = model_objects::model_type("PytestModuleFacts");
    return model_objects::call_model(
        type.get(), [&] { return cpython::new_bool(rows.is_empty_or_docstring_only); },
        [&] { return location_tuple(path, rows.non_dataclass_statements); },
        [&] { return location_tuple(path, rows.non_test_functions); },
        [&] { return location_tuple(path, rows.test_case_constants); },
        [&] { return location_tuple(path, rows.private_assignments_after_tests); });
}

constexpr binding::Signature kTestModuleFacts{"test_module_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function test_module_facts =
    binding::function<kTestModuleFacts, test_module_facts_object>();

}  // namespace tovra::extension::facts
