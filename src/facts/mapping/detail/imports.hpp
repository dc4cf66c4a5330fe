#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "facts/mapping/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::mapping::detail {

// The row of an `import` or `from ... import` statement; none for any other statement.
std::optional<MappingImportRow> import_row(const platform::python_syntax::Statement& statement);

// The imports that run (first) and those a type checker sees (second). Both hold every import of
// the module body. The imports standing directly in the body of a module-level
// `if TYPE_CHECKING:` (or `if <anything>.TYPE_CHECKING:`) are seen by type checkers only; those
// standing directly in its `else:` run only. An `else:` after an `elif` belongs to the `elif`, as
// Python nests them, and `elif` branches are not looked at.
std::pair<std::vector<MappingImportRow>, std::vector<MappingImportRow>> mapping_imports(
    platform::python_syntax::NodeList<platform::python_syntax::Statement> body);

}  // namespace tovra::facts::mapping::detail
