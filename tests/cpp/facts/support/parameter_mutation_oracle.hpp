#pragma once

#include <string_view>

#include "facts/families/parameter_mutation/models.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::oracles {

// The parameter mutation rows of a module found a second way, the one the family's program form
// is checked against: a walk of the module's own, whose scan keeps the first mutation of each
// parameter itself (the family takes them from the scan of every mutation, which serves the
// occurrence family too).
families::parameter_mutation::ParameterMutationRows reference_parameter_mutations(
    const platform::python_syntax::Module& module, const positions::LineIndex& lines,
    std::string_view source);

}  // namespace tovra::facts::oracles
