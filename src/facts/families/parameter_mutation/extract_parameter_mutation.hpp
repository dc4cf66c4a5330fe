#pragma once

#include <string_view>

#include "facts/families/parameter_mutation/models.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::program {
struct ProgramData;
}  // namespace tovra::facts::program

namespace tovra::facts::families::parameter_mutation {

// The parameter mutation family of a module (see ParameterMutationRows). Parameters are those of
// every kind but "self" and "cls"; a node counts for every function that encloses it.
ParameterMutationRows parameter_mutation_rows(const platform::python_syntax::Module& module,
                                              const positions::LineIndex& lines,
                                              std::string_view source);

// The same over the walk of the module that the program shares between families.
ParameterMutationRows parameter_mutation_rows(const program::ProgramData& program);

}  // namespace tovra::facts::families::parameter_mutation
