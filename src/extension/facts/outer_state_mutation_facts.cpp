/*
 * Converts outer state mutation rows into a tuple of OuterStateMutationFact objects, one per row
 * and in row order.
 */
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/functions.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;

// The whole row goes to `source_range`, so it must be usable as a SourceRangeRow.
constexpr auto kOuterStateMutationFact =
    model("OuterStateMutationFact", field(itself, source_range));

}  // namespace

constinit const binding::Function outer_state_mutation_facts =
    fact_function<"outer_state_mutation_facts", &ProgramHandle::outer_state_mutation_rows,
                  records<kOuterStateMutationFact>>();

}  // namespace tovra::extension::facts
