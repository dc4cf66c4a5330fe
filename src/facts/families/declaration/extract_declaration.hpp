#pragma once

#include <string_view>

#include "facts/families/declaration/models.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::declaration {

// The declaration family of a parsed module: its top-level statements classified one by one,
// where `__all__` is assigned, which calls run at import time, what a `main` module gives and a
// `main` function calls, where model, type and exception classes and type aliases are declared,
// and the module's overall shape. Never fails.
ModuleDeclarationRows extract_module_declarations(const platform::python_syntax::Module& module,
                                                  const positions::LineIndex& lines,
                                                  std::string_view source);

// The same, the statements taken from the walk the program shares between families.
ModuleDeclarationRows extract_module_declarations(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::declaration
