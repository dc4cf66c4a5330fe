#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "facts/positions/models.hpp"
#include "facts/syntax/breadth.hpp"

namespace tovra::facts::oracles {

namespace python_syntax = platform::python_syntax;

// Whose bodies the test conditionals are taken from: those of the walk's top-level definitions
// (the walk of a module), or that of the walk's root (the walk of one definition).
enum class TestBodies : std::uint8_t { top_level_definitions, root };

// A function of the walk, and the positions in the walk of the conditionals below it (so breadth
// first below the function too): `if`, `elif`, `while`, `match`, conditional expressions, and
// comprehension clauses with conditions.
struct FunctionConditionals {
    const python_syntax::FunctionDef* function;
    std::int32_t outer;  // the enclosing function, or -1
    std::vector<std::uint32_t> conditionals;
};

// What the control-flow oracle takes from one walk, in two passes over it over every node: down,
// each node hears which function and which test body it stands in; up, each node hears whether a
// comprehension stands below it.
struct ConditionalScan {
    ConditionalScan(const syntax::NodesWithParents& walk, TestBodies bodies,
                    const positions::LineIndex& lines, std::string_view source);

    // Every function of the walk, breadth first.
    std::vector<FunctionConditionals> functions;
    // The positions in the walk of the complex comprehensions, breadth first.
    std::vector<std::uint32_t> complex_comprehensions;
    // The starts of the test conditionals, in no order and with duplicates.
    std::vector<positions::LinePosition> test_conditionals;
};

}  // namespace tovra::facts::oracles
