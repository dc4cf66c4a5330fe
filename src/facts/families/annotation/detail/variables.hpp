#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "facts/families/annotation/models.hpp"
#include "facts/positions/line_locator.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::families::annotation::detail {

namespace python_syntax = platform::python_syntax;

// Names that need no annotation at module level and in class bodies.
inline constexpr std::string_view kModuleExemptNames[] = {"__all__", "__match_args__", "__slots__",
                                                          "__version__"};
inline constexpr std::string_view kClassExemptNames[] = {"__match_args__", "__slots__", "__test__"};

// Appends a row for every plain-name target of an assignment or augmented assignment whose name
// is not exempt, at the name. Other statements, annotated assignments included, add nothing.
void variable_rows(const python_syntax::Statement& statement,
                   std::span<const std::string_view> exempt, const positions::LineIndex& lines,
                   std::string_view source, std::vector<NamedLocationRow>& rows);
// The same, placed by the program's line locator.
void variable_rows(const python_syntax::Statement& statement,
                   std::span<const std::string_view> exempt, const positions::LineLocator& lines,
                   std::string_view source, std::vector<NamedLocationRow>& rows);

// A class with a positional base named `Enum` or `StrEnum`, plainly or as an attribute
// (`enum.Enum`).
bool is_enum_class(const python_syntax::ClassDef& definition);

// `name = <literal>`: one plain-name target, and a value that is, under any number of unary `+`
// and `-`, a string, bytes, f-string, number or boolean literal.
bool is_literal_assignment(const python_syntax::Statement& statement);

}  // namespace tovra::facts::families::annotation::detail
