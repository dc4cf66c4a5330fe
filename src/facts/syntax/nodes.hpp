#pragma once

#include <optional>
#include <string_view>

#include "facts/syntax/types.hpp"

namespace tovra::facts::syntax {

// The class name that Python's `ast` module gives the node ("FunctionDef", "arg", "Constant").
std::string_view kind_name(const ShapeNode& node) noexcept;

// The `for` clauses of a list, set, dict or generator comprehension, or of a generator argument;
// none for any other node.
python_syntax::NodeList<python_syntax::Comprehension> comprehension_clauses(const ShapeNode& node);

// Whether an expression is read, assigned or deleted, as Python's `ast` tells it: for a Name,
// Attribute, Subscript, Starred, List or Tuple its context (Store for assignment, augmented and
// annotated targets, `for`, `with ... as`, comprehension, walrus and `type` alias targets, and
// for the parts of tuple, list and starred targets; Del for `del` targets; Load everywhere else,
// so also for the bases of attribute and subscript targets); none for every other expression.
std::optional<python_syntax::ExpressionContext> expression_context(
    const python_syntax::Expression& expression) noexcept;

// The same for a node of the view: none for a node that is no expression.
std::optional<python_syntax::ExpressionContext> expression_context(const ShapeNode& node) noexcept;

// The class name of a context in Python's `ast` ("Load", "Store", "Del").
std::string_view context_name(python_syntax::ExpressionContext context) noexcept;

}  // namespace tovra::facts::syntax
