#pragma once

#include "facts/families/test_function/models.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::test_function {

// Every test function of the module as the test rules see it: its plain parameters, the
// annotation of `test_case`, its first parametrize decorator, whether it reads an expected value
// of `test_case`, its conditionals and its parametrize dimensions. Never fails.
// The functions are found through the program's table of definitions.
TestFunctionRows extract_test_functions(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::test_function
