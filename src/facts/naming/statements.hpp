#pragma once

#include <string_view>
#include <vector>

#include "platform/python_syntax/tree.hpp"

// What a statement declares or guards, judged by the names written in it.
namespace tovra::facts::naming {

namespace python_syntax = platform::python_syntax;

// An expression statement whose value is a string literal, implicit concatenations of strings
// included (a docstring or a bare string); bytes, f-strings and t-strings are not.
bool is_string_statement(const python_syntax::Statement& statement) noexcept;

// A module without statements, or whose one statement is a string statement.
bool is_empty_or_docstring_only(const python_syntax::Module& module) noexcept;

// A public type alias: `X: TypeAlias = ...` (the annotation's base name is "TypeAlias", so
// `typing.TypeAlias` counts, a quoted one does not) or `type X = ...`, the name not starting
// with "_".
bool is_public_type_alias(const python_syntax::Statement& statement) noexcept;

// A test whose body does not run when the module is imported: the bare name `TYPE_CHECKING`, or
// exactly `__name__ == "__main__"` (one comparison, the string possibly written in pieces).
bool is_nonexecuting_guard(const python_syntax::Expression& test) noexcept;

// The plain names a statement assigns: the `Name` targets of an assignment in target order
// (`a = b = 1` gives a, b; `a, b = 1, 2` gives none), the name of an annotated assignment with or
// without a value; nothing for any other statement. The texts borrow the tree.
std::vector<std::string_view> assignment_target_names(const python_syntax::Statement& statement);

// A `def` or `async def` with a decorator whose dotted name ends in the piece "rule" (`@rule`,
// `@tovra.rule`, `@pkg.rules.rule(...)`; not `@rules` or `@my_rule`).
bool is_rule_decorated_function(const python_syntax::Statement& statement);

}  // namespace tovra::facts::naming
