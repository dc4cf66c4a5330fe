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
using cpython::OwnedRef;
using tovra::facts::families::rule_call::LocalCallEdgeRow;
using tovra::facts::program::ProgramHandle;

// LocalCallEdgeFact(SL, caller, caller_class, callee, in_loop), built in that order.
OwnedRef edge_object(PyObject* type, const LocalCallEdgeRow& row, PyObject* path) {
    using namespace model_objects;
    return call_model(
        type, [&] { return location_object(path, row.line, row.column); },
        [&] { return definition_identity_object(path, *row.caller); },
        [&] { return optional_definition_identity(path, row.caller_class.get()); },
        [&] { return qualified_reference_object(*row.callee); },
        [&] { return cpython::new_bool(row.in_loop); });
}

OwnedRef edge_objects(const ProgramHandle& program, PyObject* path) {
    const OwnedRef type = model_objects::model_type("LocalCallEdgeFact");
    if (!type) {
        return {};
    }
    return model_objects::record_tuple(type.get(), program.local_call_edge_rows(),
                                       [path](PyObject* type, const LocalCallEdgeRow& row) {
                                           return edge_object(type, row, path);
                                       });
}

constexpr binding::Signature kLocalCallEdgeFacts{"local_call_edge_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function local_call_edge_facts =
    binding::function<kLocalCallEdgeFacts, edge_objects>();

}  // namespace tovra::extension::facts
