#pragma once

#include <vector>

#include "facts/syntax/types.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::common {

// Whether statements can stand below a node of the view: a statement, an `elif` clause, an
// `except` clause or a `case` block.
bool holds_statements(const syntax::ShapeNode& node) noexcept;

// Every statement of the module, at any depth, in the order in which the breadth-first list of
// the node view holds them. Only the nodes that can hold statements (statements, `elif` clauses,
// `except` clauses and `case` blocks) are walked, and of their children only those: expressions
// never hold statements, so the order is the one of the whole list with everything else left out.
std::vector<const platform::python_syntax::Statement*> statements_breadth_first(
    const platform::python_syntax::Module& module);

}  // namespace tovra::facts::common
