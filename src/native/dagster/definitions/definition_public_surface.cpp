/*
 * Walks the top-level statements of a role-package module and reports those that expose something
 * other than a definition. Modules that count as private support are skipped whole. Each statement
 * is judged on its own: imports, bare strings and private assignments pass, classes go by their
 * name, functions by their decorators, and whatever is left is a fault.
 */
#include <algorithm>
#include <string_view>

#include "native/dagster/definitions/definition_public_surface.hpp"
#include "native/dagster/shared/module_paths.hpp"
#include "native/dagster/shared/source_lines.hpp"

namespace tovra::native::dagster::definitions {
namespace {

using facts::families::declaration::ModuleStatementRow;

// The decorator a role's definitions carry, besides "definitions" and any "...sensor".
std::string_view role_decorator(std::string_view role) {
    if (role == "jobs") {
        return "job";
    }
    if (role == "schedules") {
        return "schedule";
    }
    return "sensor";
}

// Every name must be private, so "_a" together with "b" does not qualify. The test for an empty
// list is needed because all_of is true for no elements, which would let a statement without names
// pass as private.
bool private_assignment(const ModuleStatementRow& statement) {
    const auto& names = statement.names;
    return !names.empty() && std::all_of(names.begin(), names.end(), [](const auto& name) {
        return name.starts_with('_');
    });
}

bool reported(const ModuleStatementRow& statement, const shared::SourceLines& lines,
              std::string_view role) {
    if (statement.is_import || statement.is_string_expression || private_assignment(statement)) {
        return false;
    }
    if (statement.class_name) {
        return !statement.class_name->starts_with('_');
    }
    if (statement.function_name) {
        const std::string_view accepted = role_decorator(role);
        const auto names = shared::decorators(lines, statement.line);
        // A function without decorators is reported too, as none_of is true for an empty list. In
        // the role "jobs", the names "job", "definitions" and "asset_sensor" are all accepted.
        return std::none_of(names.begin(), names.end(), [&](std::string_view name) {
            return name.ends_with("sensor") || name == accepted || name == "definitions";
        });
    }
    return true;
}

}  // namespace

RuleStatus definition_public_surface(const RuleCall& call, Findings& findings) {
    const auto role = shared::role_parts(call.context);
    if (!role || shared::private_definition_support(call.context)) {
        return {};
    }
    const shared::SourceLines lines(call.program);
    for (const ModuleStatementRow& statement : call.program.declaration_rows().statements) {
        if (reported(statement, lines, role->role)) {
            findings.push_back(
                rules::engine::location_fault(call.code, statement.line, statement.column));
        }
    }
    return {};
}

}  // namespace tovra::native::dagster::definitions
