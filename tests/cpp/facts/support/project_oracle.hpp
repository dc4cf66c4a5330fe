#pragma once

#include <string_view>

#include "facts/families/project/models.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::oracles {

// The project rows of a module found a second way, the one the family's program form is checked
// against: each function of the module body visited on its own, its statements in source order
// (nested blocks where they stand, nested functions and classes passed over), and the names it
// binds gathered by a walk of the whole function when a call first needs them. It shares with the
// family the names the module body defines and imports and what makes a result meaningful.
families::project::ProjectRows reference_project_facts(
    const platform::python_syntax::Module& module, const positions::LineIndex& lines,
    std::string_view source);

}  // namespace tovra::facts::oracles
