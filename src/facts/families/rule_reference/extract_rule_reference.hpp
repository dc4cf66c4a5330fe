#pragma once

#include "facts/families/rule_reference/models.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::rule_reference {

// Every plain and annotated assignment of a module with the names it binds, the dotted name it
// assigns and the class and function around it; and every comparison with a description of each
// operand. Both lists breadth first.
// Read over the walk of the module that the program shares between families.
RuleReferenceRows extract_rule_references(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::rule_reference
