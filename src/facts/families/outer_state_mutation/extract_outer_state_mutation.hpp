#pragma once

#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/families/outer_state_mutation/models.hpp"
#include "facts/syntax/breadth.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::outer_state_mutation {

// The byte ranges (`definitions` being the walk's table of definitions) of the places inside
// functions and lambdas that change outer state:
// - an assignment, augmented or annotated assignment, walrus or `del` whose target is a name the
//   function declares `global` or `nonlocal`, or an attribute or item reached through such a
//   name or through a name bound at module level (imports left out) or in an enclosing function
//   or lambda, and not bound by the function itself (the range of that target);
// - a call of a mutating method on such a name (the range of the whole call).
// Names of comprehension targets between the place and its function are passed over. Places
// directly in class bodies, at module level, or in a function's decorators, defaults and
// annotations are not reported. At most one range per place; the ranges come kind by kind
// (assignments, annotated assignments, augmented assignments, walruses, deletions, then calls),
// each kind breadth first, neither sorted nor de-duplicated.
std::vector<platform::python_syntax::ByteRange> outer_mutation_ranges(
    const syntax::NodesWithParents& walk, const common::EnclosingDefinitions& definitions);

// The family of a module: each range of `outer_mutation_ranges` with both ends located (the
// offsets as the parser gives them, lines and columns clamped by the line index).
// Read over the walk of the module that the program shares between families.
OuterStateMutationRows extract_outer_state_mutations(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::outer_state_mutation
