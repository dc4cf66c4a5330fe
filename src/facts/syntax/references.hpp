#pragma once

#include <string>
#include <vector>

#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::syntax {

// The pieces of a dotted reference (`a.b.c` gives a, b, c), reading past subscripts anywhere in
// the chain (`a[0].b` gives a, b); empty when the expression is not one (`f().b`, `"s".join`).
std::vector<std::string> strict_reference_parts(
    const platform::python_syntax::Expression& expression);

}  // namespace tovra::facts::syntax
