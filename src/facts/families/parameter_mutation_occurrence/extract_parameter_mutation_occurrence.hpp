#pragma once

#include <string_view>

#include "facts/families/parameter_mutation_occurrence/models.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::program {
struct ProgramData;
}  // namespace tovra::facts::program

namespace tovra::facts::families::parameter_mutation_occurrence {

// The parameter mutation occurrence family of a module (see ParameterMutationOccurrenceRows).
// Parameters are those of every kind but "self" and "cls"; when a name is declared twice, the
// kind of its last declaration in the order positional-only, regular, keyword-only, `*`, `**`
// is the one given.
ParameterMutationOccurrenceRows parameter_mutation_occurrence_rows(
    const platform::python_syntax::Module& module, const positions::LineIndex& lines,
    std::string_view source);

// The same over the walk of the module that the program shares between families.
ParameterMutationOccurrenceRows parameter_mutation_occurrence_rows(
    const program::ProgramData& program);

}  // namespace tovra::facts::families::parameter_mutation_occurrence
