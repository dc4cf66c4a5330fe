#pragma once

#include "facts/families/rule_call/models.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::rule_call {

// Every call of a module, wherever it stands (decorators, defaults, annotations, lambdas,
// comprehensions and other calls' arguments included), breadth first, so an outer call comes
// before the calls in its arguments; and for each call, one edge from every function definition
// around it, nearest first.
// Read over the walk of the module that the program shares between families.
RuleCallRows extract_rule_calls(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::rule_call
