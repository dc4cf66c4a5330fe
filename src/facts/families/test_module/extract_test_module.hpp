#pragma once

#include "facts/families/test_module/models.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::test_module {

// The test-module family of a parsed module, from its top-level statements, placed by the
// program's line locator. Never fails.
TestModuleRows test_module_rows(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::test_module
