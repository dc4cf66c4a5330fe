#pragma once

#include <utility>

#include "facts/families/parameter_mutation/models.hpp"
#include "facts/families/parameter_mutation_occurrence/models.hpp"
#include "facts/mutations/parameter_scan.hpp"
#include "facts/positions/models.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::parameter_mutation {

// The row of a mutation that the scan found.
ParameterMutationRow parameter_mutation_row(const mutations::MutatingFunction& function,
                                            const mutations::ParameterMutation& mutation,
                                            positions::LinePosition start);

// The parameter mutation family of a module (see ParameterMutationRows) and the occurrence family
// from one scan, over the walk of the module that the program shares between families: the first
// mutation of each parameter is among every mutation, so one scan for every mutation serves both.
// Parameters are those of every kind but "self" and "cls"; a node counts for every function that
// encloses it.
using ParameterMutationFamilies =
    std::pair<ParameterMutationRows,
              parameter_mutation_occurrence::ParameterMutationOccurrenceRows>;
ParameterMutationFamilies extract_parameter_mutations(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::parameter_mutation
