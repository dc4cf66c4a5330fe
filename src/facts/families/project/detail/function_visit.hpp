#pragma once

#include <string_view>

#include "facts/families/project/detail/module_names.hpp"
#include "facts/families/project/models.hpp"
#include "facts/positions/models.hpp"

namespace tovra::facts::families::project::detail {

// The project rows of a module with each function of its body visited on its own: its statements
// in source order (nested blocks where they stand, nested functions and classes passed over), and
// the names it binds gathered by a walk of the whole function when a call first needs them.
ProjectRows visit_project_functions(const ps::Module& module, const positions::LineIndex& lines,
                                    std::string_view source);

}  // namespace tovra::facts::families::project::detail
