#pragma once

#include <optional>
#include <string>

#include "facts/families/reference/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::reference {

// The reference family of a parsed module: every import statement as a row, `from` imports
// first, each group in breadth-first order, and one stream of events in which every import
// statement and every access of an attribute named "_" and an upper-case letter takes its
// breadth-first place. Never fails.
// Read over the walk of the module that the program shares between families.
ReferenceRows reference_rows(const program::ParsedProgram& program);

// The row of one imported name.
ImportAliasRow import_alias_row(const platform::python_syntax::Alias& alias);

// The name an attribute chain starts from: a name gives itself, an attribute the base name of
// its value; anything else gives none (`f()._X`, `x[0]._Y`).
std::optional<std::string> attribute_base_name(
    const platform::python_syntax::Expression& expression);

}  // namespace tovra::facts::families::reference
