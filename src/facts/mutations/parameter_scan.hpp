#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/positions/models.hpp"
#include "facts/syntax/breadth.hpp"
#include "facts/syntax/start_of.hpp"
#include "platform/python_syntax/tree.hpp"

// Where functions change their own parameters in place, shared by the parameter-mutation
// families: an attribute or item assigned through a parameter (`p.x = 1`, `p[0] += 1`,
// `p.x: int`), or a mutating method called on it (`p.append(1)`, `p[0].update(x)`).
namespace tovra::facts::mutations {

namespace python_syntax = platform::python_syntax;

// Which mutations a scan keeps.
enum class Occurrences : std::uint8_t {
    first_per_parameter,  // the first mutating node of each parameter, breadth first
    every,                // every mutating node
};

// One mutation: the parameter's name (borrowing the tree) and the position of the mutating node
// (the statement of an assignment, the call expression of a method call) in the breadth-first
// node list.
struct ParameterMutation {
    std::string_view parameter;
    std::uint32_t node = 0;
    // The name is a `Name` somewhere in the value of a `return` statement of the function (at
    // any depth, nested definitions and lambdas included).
    bool is_returned = false;
};

// A function with at least one mutation of its parameters.
struct MutatingFunction {
    const python_syntax::FunctionDef* function = nullptr;
    // The name is at least two bytes long and starts and ends with "__".
    bool is_dunder = false;
    // Some decorator's dotted name ends with ".setter".
    bool is_setter = false;
    // In the breadth-first order of the mutating nodes.
    std::vector<ParameterMutation> mutations;
};

// The functions that change their parameters, in the order of the function family (plain `def`
// statements breadth first, then `async def` statements breadth first). Parameters are those
// of every kind but "self" and "cls"; lambda parameters never count. A node counts for every
// function that encloses it, not only the nearest, with the first of its roots (assignment
// targets in order) that is a parameter of that function; an inner function's parameter of the
// same name does not hide the outer one. Bare-name targets, tuple targets and `del` change
// nothing here. `definitions` is the walk's table of definitions.
std::vector<MutatingFunction> scan_parameter_mutations(
    const syntax::NodesWithParents& walk, const common::EnclosingDefinitions& definitions,
    Occurrences occurrences);

// Calls `visit(function, mutation, start)` for each mutation the scan finds, in its order, with
// where the mutating node starts.
template <class Visit>
void for_each_located_mutation(const syntax::NodesWithParents& walk,
                               const common::EnclosingDefinitions& definitions,
                               const positions::LineIndex& lines, std::string_view source,
                               Occurrences occurrences, Visit visit) {
    for (const MutatingFunction& function :
         scan_parameter_mutations(walk, definitions, occurrences)) {
        for (const ParameterMutation& mutation : function.mutations) {
            visit(function, mutation, syntax::start_of(walk.nodes[mutation.node], lines, source));
        }
    }
}

}  // namespace tovra::facts::mutations
