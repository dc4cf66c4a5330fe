#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "facts/families/reference/models.hpp"
#include "native/rules/engine/findings.hpp"
#include "native/rules/engine/rule_context.hpp"

namespace tovra::native::dagster::shared {

// The role packages below defs.
inline constexpr std::string_view kRolePackages[] = {"jobs", "schedules", "sensors"};

// The dotted module name of the file: the package, then the module parts, the last losing a
// trailing ".py" and left out when it then reads "__init__".
std::string module_name(const rules::engine::NativeRuleContext& context);

// The text up to (not including) its last occurrence of the separator; empty without one.
std::string_view before_last(std::string_view text, char separator);

// The file name: the last module part, or nothing without module parts.
std::optional<std::string_view> file_name(const rules::engine::NativeRuleContext& context);

// Whether the file name (the last module part) is the given one.
bool file_name_is(const rules::engine::NativeRuleContext& context, std::string_view name);

// The file name with every trailing ".py" removed ("a.py.py" gives "a").
std::string_view file_stem(std::string_view name);

// A file of a role package: defs, then jobs, schedules or sensors.
struct RoleParts {
    std::string_view role;
    std::span<const std::string> rest;  // the module parts after the role, possibly none
};

// The role and the module parts after it, when the file lies below defs/<role>; views into the
// context's module parts.
std::optional<RoleParts> role_parts(const rules::engine::NativeRuleContext& context);

// Whether the file is private support of a definition package: "_types.py", "_models.py",
// "_constants.py" or "_exceptions.py", or a file below an "_helpers" folder.
bool private_definition_support(const rules::engine::NativeRuleContext& context);

// The dotted names an import reaches: a from-import its module (without the dots of a relative
// import), a plain import the name of each alias.
std::vector<std::string> import_target(const facts::families::reference::ImportRow& row);

// The module parts joined with ".".
std::string dotted(std::span<const std::string> parts);

// A finding about the file as a whole, or about the given path: line 1, column 0.
rules::engine::NativeFaultRow path_fault(std::string_view code,
                                         std::optional<std::string> path = std::nullopt);

}  // namespace tovra::native::dagster::shared
