#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/locations.hpp"
#include "extension/facts/model_objects/model_calls.hpp"
#include "facts/families/project/extract_project.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;
using tovra::facts::families::project::DiscardedCallRow;
using tovra::facts::families::project::ProjectFunctionRow;
using tovra::facts::families::project::ProjectRows;
using tovra::facts::program::ProgramHandle;

// DiscardedProjectCallFact(SL, qualifier or None, callee).
OwnedRef call_object(PyObject* type, PyObject* path, const DiscardedCallRow& row) {
    return model_objects::call_model(
        type, [&] { return model_objects::location_object(path, row.line, row.column); },
        [&] { return row.qualifier ? cpython::new_str(*row.qualifier) : cpython::none(); },
        [&] { return cpython::new_str(row.callee); });
}

// (tuple of ProjectFunctionFact, ProjectCallFacts(tuple of DiscardedProjectCallFact)). The rows
// are extracted afresh on every call, not taken from the program's stored family.
OwnedRef project_objects(const ProgramHandle& program, PyObject* path) {
    const ProjectRows rows = tovra::facts::families::project::extract_project_facts(
        program.module(), program.lines(), program.source());
    OwnedRef functions = model_objects::record_tuple(
        "ProjectFunctionFact", rows.functions, [](PyObject* type, const ProjectFunctionRow& row) {
            return model_objects::call_model(
                type, [&] { return cpython::new_str(row.name); },
                [&] { return cpython::new_bool(row.meaningful_result); });
        });
    if (!functions) {
        return {};
    }
    const OwnedRef calls = model_objects::record_tuple(
        "DiscardedProjectCallFact", rows.discarded_calls,
        [path](PyObject* type, const DiscardedCallRow& row) {
            return call_object(type, path, row);
        });
    if (!calls) {
        return {};
    }
    const OwnedRef facts_class = model_objects::model_type("ProjectCallFacts");
    OwnedRef call_facts = model_objects::call_model(
        facts_class.get(), [&] { return OwnedRef::borrow(calls.get()); });
    if (!call_facts) {
        return {};
    }
    return cpython::tuple_of_items(std::move(functions), std::move(call_facts));
}

constexpr binding::Signature kProjectFacts{"project_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function project_facts =
    binding::function<kProjectFacts, project_objects>();

}  // namespace tovra::extension::facts
