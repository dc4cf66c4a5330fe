#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/python_syntax/tree.hpp"

// How expressions that name things read: the dotted name of a decorator and the base name of a
// class base. All comparisons of names are exact byte comparisons.
namespace tovra::facts::naming {

namespace python_syntax = platform::python_syntax;

// The dotted name a decorator expression calls or names: calls are read through to what they
// call at every level (`@a.b(1)` and `@f()()` read `a.b` and `f`, `@a().b` reads `a.b`), a piece
// below the chain that is not a name is dropped (`@a[0].b` reads `b`), and anything else reads as
// the empty text (`@a.b[0]`, `@(lambda f: f)`).
std::string decorator_name(const python_syntax::Expression& expression);

// The last name of a class base, read through subscripts: `Generic[T]` gives "Generic",
// `x.Base[T][U]` gives "Base", `pydantic.BaseModel` gives "BaseModel"; none for anything that is
// not a name, an attribute or a subscript of one. The text borrows the tree.
std::optional<std::string_view> subscript_base_name(const python_syntax::Expression& expression);

// Whether `text` ends with `suffix` (a text at least as long whose last bytes equal it).
inline bool ends_with(std::string_view text, std::string_view suffix) noexcept {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Whether `text` starts with `prefix`.
inline bool starts_with(std::string_view text, std::string_view prefix) noexcept {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace tovra::facts::naming
