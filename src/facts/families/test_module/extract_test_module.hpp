#pragma once

#include <string_view>

#include "facts/families/test_module/models.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::test_module {

// The test-module family of a parsed module, from its top-level statements. Never fails.
TestModuleRows test_module_rows(const platform::python_syntax::Module& module,
                                const positions::LineIndex& lines, std::string_view source);

// The same, its statements placed by the program's line locator.
TestModuleRows test_module_rows(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::test_module
