/*
 * Decides whether a module merely passes names on, by sorting each top-level statement into
 * ignored, import, `__all__` assignment or disqualifying. The first statement of the last sort
 * settles the answer as false.
 */
#include <algorithm>
#include <string_view>

#include "facts/families/declaration/detail/rows.hpp"
#include "facts/naming/statements.hpp"

namespace tovra::facts::families::declaration::detail {
namespace {

bool is_future_import(const python_syntax::Statement& statement) noexcept {
    const auto* import = statement.as<python_syntax::ImportFrom>();
    // The level must be zero, so a relative `from .__future__ import x` counts as an ordinary
    // import.
    return import != nullptr && import->level == 0 && import->module == "__future__";
}

bool assigns_all(const python_syntax::Statement& statement) {
    const auto names = naming::assignment_target_names(statement);
    return std::find(names.begin(), names.end(), std::string_view("__all__")) != names.end();
}

}  // namespace

bool is_pure_reexport(const python_syntax::Module& module) {
    bool imports = false;
    bool all = false;
    for (const python_syntax::Statement* statement : module.body) {
        // String statements are ignored wherever they stand, not just as a leading docstring.
        if (is_future_import(*statement) || naming::is_string_statement(*statement)) {
            continue;
        }
        if (statement->is<python_syntax::Import>() || statement->is<python_syntax::ImportFrom>()) {
            imports = true;
        } else if (assigns_all(*statement)) {
            all = true;
        } else {
            return false;
        }
    }
    // Both flags are required, so an empty module or one holding only a docstring gives false.
    return imports && all;
}

}  // namespace tovra::facts::families::declaration::detail
