#pragma once

#include "facts/families/function/models.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::function {

// The function family of a parsed module (see FunctionMetricRows). One pass over the module's
// nodes; a node counts for every definition that encloses it.
// Read over the walk of the module that the program shares between families.
FunctionMetricRows function_metric_rows(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::function
