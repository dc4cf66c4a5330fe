#pragma once

#include "facts/families/class_declaration/models.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::class_declaration {

// Every class statement of a module, at any depth, breadth first (so the module's own classes
// come before the classes nested in them), with its direct methods in body order.
// Read over the walk of the module that the program shares between families.
ClassDeclarationRows extract_class_declarations(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::class_declaration
