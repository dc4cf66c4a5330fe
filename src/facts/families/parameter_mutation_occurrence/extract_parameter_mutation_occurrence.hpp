#pragma once

#include <string_view>

#include "facts/families/parameter_mutation_occurrence/models.hpp"
#include "facts/mutations/parameter_scan.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::families::parameter_mutation_occurrence {

// The parameter mutation occurrence family of a module (see ParameterMutationOccurrenceRows).
// Parameters are those of every kind but "self" and "cls"; when a name is declared twice, the
// kind of its last declaration in the order positional-only, regular, keyword-only, `*`, `**`
// is the one given.
ParameterMutationOccurrenceRows parameter_mutation_occurrence_rows(
    const platform::python_syntax::Module& module, const positions::LineIndex& lines,
    std::string_view source);

// The row of a mutation that the scan found.
ParameterMutationOccurrenceRow occurrence_row(const mutations::MutatingFunction& function,
                                              const mutations::ParameterMutation& mutation,
                                              positions::LinePosition start);

}  // namespace tovra::facts::families::parameter_mutation_occurrence
