#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/python_syntax/tree.hpp"

// Small readings of expressions and parameter lists that the binding index and the test-harness
// families share.
namespace tovra::facts::bindings {

namespace python_syntax = platform::python_syntax;

// The parts of a pure dotted name: `a` gives "a", `a.b.c` gives "a", "b", "c"; anything with a
// call, subscript or literal in the chain (`a().b`, `a[0].b`, `"x".upper`) gives none.
std::optional<std::vector<std::string>> expression_parts(
    const python_syntax::Expression& expression);

// The same parts as views into the tree, without copies.
std::optional<std::vector<std::string_view>> expression_part_views(
    const python_syntax::Expression& expression);

// The elements of a list or tuple display; none for any other expression.
std::optional<python_syntax::NodeList<python_syntax::Expression>> display_elements(
    const python_syntax::Expression& expression) noexcept;

// Every parameter name of a definition: positional-only, then regular, then keyword-only, each
// in order, then `*` and `**` (self and cls included).
std::vector<std::string_view> all_parameter_names(const python_syntax::Parameters& parameters);

// The regular (positional-or-keyword) parameter names, in order.
std::vector<std::string> plain_argument_names(const python_syntax::Parameters& parameters);

}  // namespace tovra::facts::bindings
