#pragma once

#include "facts/families/control_flow/models.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::control_flow {

// The control-flow family of a module, read over the walk of the module that the program shares
// between families.
ControlFlowRows extract_control_flow(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::control_flow
