#pragma once

#include "facts/families/parameter_mutation_occurrence/models.hpp"
#include "facts/mutations/parameter_scan.hpp"
#include "facts/positions/models.hpp"

namespace tovra::facts::families::parameter_mutation_occurrence {

// The row of a mutation that the scan found, for the parameter mutation occurrence family (see
// ParameterMutationOccurrenceRows; parameter_mutation::extract_parameter_mutations makes it with
// the parameter mutation family). Parameters are those of every kind but "self" and "cls"; when a
// name is declared twice, the kind of its last declaration in the order positional-only, regular,
// keyword-only, `*`, `**` is the one given.
ParameterMutationOccurrenceRow occurrence_row(const mutations::MutatingFunction& function,
                                              const mutations::ParameterMutation& mutation,
                                              positions::LinePosition start);

}  // namespace tovra::facts::families::parameter_mutation_occurrence
