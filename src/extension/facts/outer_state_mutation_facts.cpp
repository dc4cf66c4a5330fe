#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/locations.hpp"
#include "extension/facts/model_objects/model_calls.hpp"

namespace tovra::extension::facts {
namespace {

using platform::cpython::OwnedRef;
using tovra::facts::positions::SourceRangeRow;
using tovra::facts::program::ProgramHandle;

// OuterStateMutationFact(SourceRange) for each row.
OwnedRef outer_state_objects(const ProgramHandle& program, PyObject* path) {
    return model_objects::record_tuple(
        "OuterStateMutationFact", program.outer_state_mutation_rows(),
        [path](PyObject* type, const SourceRangeRow& row) {
            return model_objects::call_model(
                type, [&] { return model_objects::source_range_object(path, row); });
        });
}

constexpr binding::Signature kOuterStateMutationFacts{"outer_state_mutation_facts", kHandle,
                                                      kPath};

}  // namespace

constinit const binding::Function outer_state_mutation_facts =
    binding::function<kOuterStateMutationFacts, outer_state_objects>();

}  // namespace tovra::extension::facts
