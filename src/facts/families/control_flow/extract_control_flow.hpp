#pragma once

#include <string_view>

#include "facts/families/control_flow/models.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::control_flow {

// The control-flow family of a module.
ControlFlowRows extract_control_flow(const platform::python_syntax::Module& module,
                                     const positions::LineIndex& lines, std::string_view source);
// Read over the walk of the module that the program shares between families.
ControlFlowRows extract_control_flow(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::control_flow
