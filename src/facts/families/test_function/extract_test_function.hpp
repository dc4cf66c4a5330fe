#pragma once

#include <string_view>

#include "facts/families/test_function/models.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::test_function {

// Every test function of the module as the test rules see it: its plain parameters, the
// annotation of `test_case`, its first parametrize decorator, whether it reads an expected value
// of `test_case`, its conditionals and its parametrize dimensions. Never fails.
TestFunctionRows extract_test_functions(const platform::python_syntax::Module& module,
                                        const positions::LineIndex& lines, std::string_view source);

// The same rows, the functions found through the program's table of definitions.
TestFunctionRows extract_test_functions(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::test_function
