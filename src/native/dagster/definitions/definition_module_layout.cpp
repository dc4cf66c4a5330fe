/*
 * Judges a role-package module by its path below the role, except for a "_constants.py" at depth
 * 2, whose assigned names are read instead. The entry point gets the role and the remaining path
 * parts from role_parts and leaves modules without a role alone. The number of remaining parts is
 * the depth on which the placement rules turn.
 */
#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "native/dagster/definitions/definition_module_layout.hpp"
#include "native/dagster/shared/module_paths.hpp"
#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::native::dagster::definitions {
namespace {

using facts::families::declaration::ModuleStatementRow;

// Module stems that say nothing of what a role-package module defines.
constexpr std::string_view kLayoutForbiddenStems[] = {
    "common",   "config",     "job",         "_job",   "_jobs",  "main", "helpers",
    "schedule", "processing", "definitions", "sensor", "shared", "utils"};

bool forbidden(std::string_view stem) {
    return std::find(std::begin(kLayoutForbiddenStems), std::end(kLayoutForbiddenStems), stem) !=
           std::end(kLayoutForbiddenStems);
}

// An ASCII or any other Unicode lower-case letter.
bool has_lower_case(std::string_view name) {
    // Advances by the decoded length, so that a letter of several bytes is tested as a whole.
    for (std::size_t at = 0; at < name.size();) {
        const auto decoded = platform::text::decode_code_point(name, at);
        if (platform::text::is_lowercase(decoded.value)) {
            return true;
        }
        at += decoded.length;
    }
    return false;
}

// "_constants.py": every assignment of a name that is empty or not upper case.
void report_constant_names(const RuleCall& call, Findings& findings) {
    for (const ModuleStatementRow& statement : call.program.declaration_rows().statements) {
        const auto& names = statement.names;
        if (statement.is_import || names.empty()) {
            continue;
        }
        // An empty name has no lower-case letter and so needs its own test. One bad name is
        // enough, and a statement gives a single fault however many of its names fail.
        if (std::any_of(names.begin(), names.end(), [](const std::string& name) {
                return name.empty() || has_lower_case(name);
            })) {
            findings.push_back(
                rules::engine::location_fault(call.code, statement.line, statement.column));
        }
    }
}

// Whether the file at its depth below the role and with its stem lies where it may.
bool placed_well(std::span<const std::string> rest, std::string_view name) {
    // The file itself counts towards the depth: {"a", "b.py"} has depth 2, and {"a", "_helpers",
    // "b.py"} has depth 3 and lies in the helpers.
    const std::size_t depth = rest.size();
    const std::string_view stem = shared::file_stem(name);
    const bool in_helpers = depth == 3 && rest[1] == "_helpers";
    if (name == "__init__.py") {
        return depth <= 2 || in_helpers;
    }
    if (in_helpers) {
        return stem.empty() || (!stem.starts_with('_') && !forbidden(stem));
    }
    if (depth == 2) {
        if (forbidden(stem)) {
            return false;
        }
        // A leading underscore is allowed here for three support modules only; the fourth,
        // "_constants.py", has been handled by the caller.
        return !stem.starts_with('_') || name == "_types.py" || name == "_models.py" ||
               name == "_exceptions.py";
    }
    return false;
}

}  // namespace

RuleStatus definition_module_layout(const RuleCall& call, Findings& findings) {
    const auto role = shared::role_parts(call.context);
    if (!role) {
        return {};
    }
    const std::string_view name = call.context.module_parts.back();
    // Must come before placed_well, which would reject "_constants.py" at this depth for its
    // leading underscore.
    if (role->rest.size() == 2 && name == "_constants.py") {
        report_constant_names(call, findings);
        return {};
    }
    if (!placed_well(role->rest, name)) {
        findings.push_back(shared::path_fault(call.code));
    }
    return {};
}

}  // namespace tovra::native::dagster::definitions
