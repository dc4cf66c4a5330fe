#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/locations.hpp"
#include "extension/facts/model_objects/model_calls.hpp"
#include "extension/facts/model_objects/model_types.hpp"
#include "extension/facts/model_objects/rule_authoring_objects.hpp"

namespace tovra::extension::facts {
namespace {

using platform::cpython::OwnedRef;
using tovra::facts::families::rule_reference::AssignmentReferenceRow;
using tovra::facts::program::ProgramHandle;

// AssignmentReferenceFact(SL, nearest_class, nearest_function, target_names, value_reference),
// built in that order.
OwnedRef assignment_object(PyObject* type, const AssignmentReferenceRow& row, PyObject* path) {
    using namespace model_objects;
    return call_model(
        type, [&] { return location_object(path, row.line, row.column); },
        [&] { return optional_definition_identity(path, row.nearest_class); },
        [&] { return optional_definition_identity(path, row.nearest_function); },
        [&] { return name_tuple(row.target_names); },
        [&] { return optional_qualified_reference(row.value_reference); });
}

OwnedRef assignment_objects(const ProgramHandle& program, PyObject* path) {
    const OwnedRef type = model_objects::model_type("AssignmentReferenceFact");
    if (!type) {
        return {};
    }
    return model_objects::record_tuple(type.get(), program.assignment_reference_rows(),
                                       [path](PyObject* type, const AssignmentReferenceRow& row) {
                                           return assignment_object(type, row, path);
                                       });
}

constexpr binding::Signature kAssignmentReferenceFacts{"assignment_reference_facts", kHandle,
                                                       kPath};

}  // namespace

constinit const binding::Function assignment_reference_facts =
    binding::function<kAssignmentReferenceFacts, assignment_objects>();

}  // namespace tovra::extension::facts
