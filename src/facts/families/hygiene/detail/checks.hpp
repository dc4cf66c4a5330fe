#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::families::hygiene::detail {

namespace python_syntax = platform::python_syntax;

// The name a raised expression starts from: through calls to their callee and through attributes
// to their object, down to a plain name (`errors.ValueError()` gives "errors"); none when the
// chain ends in anything else.
std::optional<std::string_view> leftmost_base_name(const python_syntax::Expression& expression);

// One of the built-in exception classes too generic to raise.
bool is_generic_exception_name(std::string_view name);

// The literal operands of one side of a comparison: a literal or a unary operation is itself;
// lists, tuples and sets give their elements' literals in order, nested ones flattened; a call
// `frozenset(x)` (one positional argument, no keywords) gives those of `x`; anything else none.
// Appended to `literals`.
void decision_literal_nodes(const python_syntax::Expression& expression,
                            std::vector<const python_syntax::Expression*>& literals);

// A number literal the comparison rules accept: the integers 0 and 1, the floats equal to 0.0 or
// 1.0, and imaginary numbers whose imaginary part is 0.
bool is_allowed_number(const python_syntax::NumberLiteral& number);

// An `except Exception:` handler (no `as` name) whose body is a lone `continue` or a `return` of
// None, False, `{}` or `()`.
bool is_swallowing_handler(const python_syntax::ExceptHandler& handler);

}  // namespace tovra::facts::families::hygiene::detail
