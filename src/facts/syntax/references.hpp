#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::syntax {

// One step down a dotted reference from `at`, reading past subscripts: the piece's text, and where
// the chain goes on (null after the name it starts from). False when the chain does not start from
// a name.
bool next_reference_piece(const platform::python_syntax::Expression*& at,
                          std::string_view& piece) noexcept;

// The pieces of a dotted reference (`a.b.c` gives a, b, c), reading past subscripts anywhere in
// the chain (`a[0].b` gives a, b); empty when the expression is not one (`f().b`, `"s".join`).
std::vector<std::string> strict_reference_parts(
    const platform::python_syntax::Expression& expression);

}  // namespace tovra::facts::syntax
