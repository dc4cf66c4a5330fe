#pragma once

#include <string_view>
#include <vector>

#include "facts/families/annotation/detail/declared_names.hpp"
#include "facts/families/annotation/models.hpp"
#include "facts/positions/line_locator.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::families::annotation::detail {

namespace python_syntax = platform::python_syntax;

// A class with a positional base named `Enum` or `StrEnum`, plainly or as an attribute
// (`enum.Enum`).
bool is_enum_class(const python_syntax::ClassDef& definition);

// `name = <literal>`: one plain-name target, and a value that is, under any number of unary `+`
// and `-`, a string, bytes, f-string, number or boolean literal.
bool is_literal_assignment(const python_syntax::Statement& statement);

// Appends the module variables and class attributes (a row for every plain-name target of an
// assignment or augmented assignment, at the name, but for the names that need no annotation
// there); `classes` holds the classes of the module breadth first.
void module_and_class_rows(const python_syntax::Module& module,
                           const std::vector<const python_syntax::ClassDef*>& classes,
                           const DeclaredNames& declared, const positions::LineLocator& lines,
                           std::string_view source, AnnotationRows& rows);

}  // namespace tovra::facts::families::annotation::detail
