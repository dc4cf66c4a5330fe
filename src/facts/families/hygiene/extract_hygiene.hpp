#pragma once

#include "facts/families/hygiene/models.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::hygiene {

// The hygiene family of a module. Docstrings come in body order: the module, every plain `def`,
// every `async def`, every class (each group breadth first); raises, asserts and handlers breadth
// first; compared literals by comparison (breadth first), then operand, then element order.
// Read over the walk of the module that the program shares between families.
HygieneRows extract_hygiene(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::hygiene
