#include <vector>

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
using tovra::facts::families::function::FunctionMetricRow;
using tovra::facts::families::function::FunctionMetricRows;
using tovra::facts::program::ProgramHandle;

// FunctionMetricFact(SL, name, statements, calls, locals, arguments, positional, dunder): the
// location first, then the other arguments in order.
OwnedRef metric_object(PyObject* type, PyObject* path, const FunctionMetricRow& row) {
    return model_objects::call_model(
        type, [&] { return model_objects::location_object(path, row.line, row.column); },
        [&] { return cpython::new_str(row.name); },
        [&] { return cpython::new_int(row.statement_count); },
        [&] { return cpython::new_int(row.distinct_call_count); },
        [&] { return cpython::new_int(row.local_count); },
        [&] { return cpython::new_int(row.argument_count); },
        [&] { return cpython::new_int(row.positional_argument_count); },
        [&] { return cpython::new_bool(row.is_dunder); });
}

// FunctionFacts(every function, the module-level ones): the second tuple holds the very objects
// of the first.
OwnedRef function_objects(const ProgramHandle& program, PyObject* path) {
    const FunctionMetricRows& found = program.function_rows();
    const OwnedRef metric_class = model_objects::model_type("FunctionMetricFact");
    if (!metric_class) {
        return {};
    }
    std::vector<OwnedRef> functions;
    functions.reserve(found.rows.size());
    for (const FunctionMetricRow& row : found.rows) {
        functions.push_back(metric_object(metric_class.get(), path, row));
        if (!functions.back()) {
            return {};
        }
    }
    std::vector<OwnedRef> module_level;
    for (const std::size_t index : found.module_level_indexes) {
        if (index < functions.size()) {
            module_level.push_back(OwnedRef::borrow(functions[index].get()));
        }
    }
    const OwnedRef facts_class = model_objects::model_type("FunctionFacts");
    if (!facts_class) {
        return {};
    }
    return model_objects::call_model(
        facts_class.get(), [&] { return cpython::tuple_of(std::move(functions)); },
        [&] { return cpython::tuple_of(std::move(module_level)); });
}

constexpr binding::Signature kFunctionFacts{"function_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function function_facts =
    binding::function<kFunctionFacts, function_objects>();

}  // namespace tovra::extension::facts
