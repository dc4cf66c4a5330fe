#include "native/rules/role/tool_packages.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "native/rules/role/path_name_sets.hpp"
#include "native/rules/role/path_questions.hpp"

namespace tovra::native::rules::role {
namespace {

// Narrower than the reserved module files: `main.py`, `helpers.py` and `classes.py` are missing,
// so they are reported directly in a tool package.
constexpr std::array<std::string_view, 5> kToolRoleFiles = {
    "types.py", "models.py", "__init__.py", "constants.py", "exceptions.py"};

bool is_tool_role_file(std::string_view name) {
    return std::find(kToolRoleFiles.begin(), kToolRoleFiles.end(), name) != kToolRoleFiles.end();
}

}  // namespace

engine::RuleStatus tool_package_layout(const engine::RuleCall& call, engine::Findings& findings) {
    const auto& context = call.context;
    const auto& parts = context.module_parts;
    if (context.scope != "tooling" || parts.size() < 2) {
        return {};
    }
    if (parts.size() == 2) {
        if (!is_tool_role_file(parts.back())) {
            findings.push_back(engine::message_fault(
                call.code, "tool packages may contain only role files and role directories", 0, 0));
        }
        return {};
    }
    const std::string& child = parts[1];
    // With three or more parts, part 1 is a folder. The project is asked only when its name is not
    // approved, and a folder that anchors no package is left alone.
    if (!is_approved_tool_child(child) && observed_bool(context, package_anchor_query(context, 1))) {
        findings.push_back(engine::message_fault(
            call.code, "tool package child '" + child + "/' is not an approved role", 0, 0));
    }
    return {};
}

}  // namespace tovra::native::rules::role
