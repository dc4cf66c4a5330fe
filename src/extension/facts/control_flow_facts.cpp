#include <vector>

#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/locations.hpp"
#include "extension/facts/model_objects/model_types.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;
using tovra::facts::families::control_flow::ControlFlowRows;
using tovra::facts::families::control_flow::FunctionConditionalRow;
using tovra::facts::program::ProgramHandle;

// FunctionConditionalFact(function name, decorator names, SourceRange) for each row; the class
// is fetched once, before the first row.
OwnedRef conditional_facts(PyObject* path, const std::vector<FunctionConditionalRow>& rows) {
    const OwnedRef type = model_objects::model_type("FunctionConditionalFact");
    if (!type) {
        return {};
    }
    std::vector<OwnedRef> facts;
    facts.reserve(rows.size());
    for (const FunctionConditionalRow& row : rows) {
        const OwnedRef decorators = model_objects::name_tuple(row.decorator_names);
        if (!decorators) {
            return {};
        }
        const OwnedRef range = model_objects::source_range_object(path, row.range);
        if (!range) {
            return {};
        }
        const OwnedRef name = cpython::new_str(row.function_name);
        facts.push_back(cpython::call(type.get(), {name.get(), decorators.get(), range.get()}));
        if (!facts.back()) {
            return {};
        }
    }
    return cpython::tuple_of(std::move(facts));
}

// The plain tuple (function conditionals, complex comprehension starts, test conditional
// starts).
OwnedRef control_flow_facts_objects(const ProgramHandle& program, PyObject* path) {
    const ControlFlowRows& rows = program.control_flow_rows();
    OwnedRef conditionals = conditional_facts(path, rows.function_conditionals);
    if (!conditionals) {
        return {};
    }
    OwnedRef comprehensions = model_objects::location_tuple(path, rows.complex_comprehensions);
    if (!comprehensions) {
        return {};
    }
    return cpython::tuple_of_items(std::move(conditionals), std::move(comprehensions),
                                   model_objects::location_tuple(path, rows.test_conditionals));
}

constexpr binding::Signature kControlFlowFacts{"control_flow_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function control_flow_facts =
    binding::function<kControlFlowFacts, control_flow_facts_objects>();

}  // namespace tovra::extension::facts
