#pragma once

#include "facts/families/declaration/models.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::declaration {

// The declaration family of a parsed module: its top-level statements classified one by one,
// where `__all__` is assigned, which calls run at import time, what a `main` module gives and a
// `main` function calls, where model, type and exception classes and type aliases are declared,
// and the module's overall shape. Never fails.
// The statements are taken from the walk the program shares between families.
ModuleDeclarationRows extract_module_declarations(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::declaration
