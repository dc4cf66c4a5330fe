#pragma once

#include <optional>
#include <string_view>

#include "platform/python_syntax/tree.hpp"

// What counts as changing a value in place, for the mutation analyses: calls of the mutating
// methods and the name an attribute or item chain starts from.
namespace tovra::facts::mutations {

namespace python_syntax = platform::python_syntax;

// Whether a call calls one of the mutating methods by attribute: add, pop, clear, append,
// extend, insert, remove, update or setdefault (exact names; discard, sort and the like do not
// count). What the method is called on is not looked at.
bool is_mutator_call(const python_syntax::Call& call) noexcept;

// The name an expression starts from, read down through the values of attributes and subscripts:
// `a.b[0].c` gives a, a bare name gives itself; none when the chain ends at anything else
// (`f().x`, `"s"[0]`). The text borrows the tree. Chains are followed in a loop.
std::optional<std::string_view> attribute_root_name(
    const python_syntax::Expression& expression) noexcept;

// The same for an assignment target that changes what it reaches: an attribute or subscript
// chain ending at a name; none for a bare name and for every other target (tuples, lists,
// starred targets).
std::optional<std::string_view> changed_root_name(
    const python_syntax::Expression& target) noexcept;

}  // namespace tovra::facts::mutations
