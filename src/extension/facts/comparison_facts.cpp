#include <vector>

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
using tovra::facts::families::rule_reference::ComparisonRow;
using tovra::facts::program::ProgramHandle;

// ComparisonFact(SL, operands): the operands first, in order, then the location.
OwnedRef comparison_object(PyObject* type, const ComparisonRow& row, PyObject* path) {
    std::vector<OwnedRef> operands;
    operands.reserve(row.operands.size());
    for (const auto& operand : row.operands) {
        operands.push_back(model_objects::optional_qualified_reference(operand));
        if (!operands.back()) {
            return {};
        }
    }
    return model_objects::call_model(
        type, [&] { return model_objects::location_object(path, row.line, row.column); },
        [&] { return cpython::tuple_of(std::move(operands)); });
}

OwnedRef comparison_objects(const ProgramHandle& program, PyObject* path) {
    const OwnedRef type = model_objects::model_type("ComparisonFact");
    if (!type) {
        return {};
    }
    return model_objects::record_tuple(type.get(), program.comparison_rows(),
                                       [path](PyObject* type, const ComparisonRow& row) {
                                           return comparison_object(type, row, path);
                                       });
}

constexpr binding::Signature kComparisonFacts{"comparison_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function comparison_facts =
    binding::function<kComparisonFacts, comparison_objects>();

}  // namespace tovra::extension::facts
