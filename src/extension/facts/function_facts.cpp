/*
 * Builds a FunctionMetricFact for every function row, then picks the module-level ones out of that
 * tuple by index, and wraps both tuples in one FunctionFacts. Nothing is converted twice, so a
 * module-level function is the same Python object in both tuples.
 */
#include <vector>

#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/functions.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
using namespace model_objects;
using tovra::facts::families::function::FunctionMetricRow;
using tovra::facts::families::function::FunctionMetricRows;

using Metric = FunctionMetricRow;
constexpr auto kFunctionMetricFact = model("FunctionMetricFact",
                                           field(itself, location),
                                           field(&Metric::name, text),
                                           field(&Metric::statement_count, integer),
                                           field(&Metric::distinct_call_count, integer),
                                           field(&Metric::local_count, integer),
                                           field(&Metric::argument_count, integer),
                                           field(&Metric::positional_argument_count, integer),
                                           field(&Metric::is_dunder, flag));

// FunctionFacts(every function, the module-level ones): the second tuple holds the very objects
// of the first; its class is fetched after both are built.
OwnedRef function_objects(const ProgramHandle& program, PyObject* path) {
    const FunctionMetricRows& found = program.function_rows();
    OwnedRef functions = records<kFunctionMetricFact>(found.rows, Context{path});
    if (!functions) {
        return {};
    }
    std::vector<OwnedRef> module_level;
    // The indexes are positions in found.rows, and so in the functions tuple, which has one item
    // per row in the same order. With three rows and the indexes 0 and 2, the second tuple holds
    // the first and third objects of the first.
    for (const std::size_t index : found.module_level_indexes) {
        // An index past the rows is skipped, since PyTuple_GetItem would answer null and set an
        // IndexError.
        if (index < found.rows.size()) {
            // PyTuple_GetItem gives a borrowed reference, so the new tuple needs a reference of
            // its own to each shared object.
            module_level.push_back(OwnedRef::borrow(
                PyTuple_GetItem(functions.get(), static_cast<Py_ssize_t>(index))));
        }
    }
    OwnedRef module_level_tuple = cpython::tuple_of(std::move(module_level));
    const OwnedRef facts_class = module_level_tuple ? model_type("FunctionFacts") : OwnedRef();
    return cpython::call(facts_class.get(), {functions.get(), module_level_tuple.get()});
}

}  // namespace

constinit const binding::Function function_facts =
    fact_function<"function_facts", function_objects>();

}  // namespace tovra::extension::facts
