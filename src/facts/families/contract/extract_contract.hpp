#pragma once

#include "facts/families/contract/models.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::contract {

// The contract family of a parsed module: one row per function definition, in ascending source
// position (an enclosing function before those nested in it). String annotations are parsed as
// expressions for the program's target version.
// Read over the walk of the module that the program shares between families.
FunctionContractRows function_contract_rows(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::contract
