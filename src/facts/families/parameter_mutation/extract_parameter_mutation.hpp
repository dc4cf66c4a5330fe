#pragma once

#include <string_view>
#include <utility>

#include "facts/families/parameter_mutation/models.hpp"
#include "facts/families/parameter_mutation_occurrence/models.hpp"
#include "facts/mutations/parameter_scan.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::parameter_mutation {

// The parameter mutation family of a module (see ParameterMutationRows). Parameters are those of
// every kind but "self" and "cls"; a node counts for every function that encloses it.
ParameterMutationRows parameter_mutation_rows(const platform::python_syntax::Module& module,
                                              const positions::LineIndex& lines,
                                              std::string_view source);

// The row of a mutation that the scan found.
ParameterMutationRow parameter_mutation_row(const mutations::MutatingFunction& function,
                                            const mutations::ParameterMutation& mutation,
                                            positions::LinePosition start);

// This family and the occurrence family of a module from one scan, over the walk of the module
// that the program shares between families: the first mutation of each parameter is among every
// mutation, so one scan for every mutation serves both.
using ParameterMutationFamilies =
    std::pair<ParameterMutationRows,
              parameter_mutation_occurrence::ParameterMutationOccurrenceRows>;
ParameterMutationFamilies extract_parameter_mutations(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::parameter_mutation
