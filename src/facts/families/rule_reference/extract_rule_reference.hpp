#pragma once

#include <string_view>

#include "facts/families/rule_reference/models.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::rule_reference {

// Every plain and annotated assignment of a module with the names it binds, the dotted name it
// assigns and the class and function around it; and every comparison with a description of each
// operand. Both lists breadth first.
RuleReferenceRows extract_rule_references(const platform::python_syntax::Module& module,
                                          const positions::LineIndex& lines,
                                          std::string_view source);

// The same over the walk of the module that the program shares between families.
RuleReferenceRows extract_rule_references(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::rule_reference
