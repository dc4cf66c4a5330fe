#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;

constexpr auto kOuterStateMutationFact =
    model("OuterStateMutationFact", field(itself, source_range));

constexpr binding::Signature kOuterStateMutationFacts{"outer_state_mutation_facts", kHandle,
                                                      kPath};

}  // namespace

constinit const binding::Function outer_state_mutation_facts =
    fact_function<kOuterStateMutationFacts, &ProgramHandle::outer_state_mutation_rows,
                  records<kOuterStateMutationFact>>();

}  // namespace tovra::extension::facts
