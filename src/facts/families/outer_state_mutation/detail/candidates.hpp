#pragma once

#include <cstdint>
#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/syntax/breadth.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::families::outer_state_mutation::detail {

namespace python_syntax = platform::python_syntax;

// The targets a node changes: the targets of a `del` or assignment in order, the one target of an
// augmented or annotated assignment or of a walrus; none for any other node.
python_syntax::NodeList<python_syntax::Expression> mutation_targets(const syntax::ShapeNode& node);

// The nodes that may change outer state, as positions in the walk (found through its table of
// definitions, which lists the nodes by kind): every assignment, then every
// annotated assignment, augmented assignment, walrus, `del`, and call of a mutating method, each
// kind breadth first. In a module without `global` and `nonlocal` statements, the assignments,
// walruses and deletions whose targets are all bare names are left out: without a declaration
// they cannot change outer state.
struct Candidates {
    std::vector<std::uint32_t> positions;
    bool walruses = false;  // whether the walk holds a walrus
};
Candidates candidate_positions(const syntax::NodesWithParents& walk,
                               const common::EnclosingDefinitions& definitions);

}  // namespace tovra::facts::families::outer_state_mutation::detail
