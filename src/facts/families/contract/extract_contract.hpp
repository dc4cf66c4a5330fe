#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "facts/families/contract/models.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::contract {

// The contract family of a parsed module: one row per function definition, in ascending source
// position (an enclosing function before those nested in it). String annotations are parsed as
// expressions for the target version (major, minor) the module was parsed for.
FunctionContractRows function_contract_rows(const platform::python_syntax::Module& module,
                                            const positions::LineIndex& lines,
                                            std::string_view source, std::uint8_t major,
                                            std::uint8_t minor);

// The same over the walk of the module that the program shares between families, for the
// program's target version.
FunctionContractRows function_contract_rows(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::contract
