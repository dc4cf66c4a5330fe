/*
 * Derives names and locations from a file's module parts and from import rows, for use by the
 * Dagster rules. The functions share no state and work only on their arguments. Those that
 * assemble new text return strings, while file_name and role_parts return views into the context,
 * which must therefore outlive the results.
 */
#include "native/dagster/shared/module_paths.hpp"

#include <algorithm>

namespace tovra::native::dagster::shared {

// Package p with the parts defs, jobs, __init__.py gives "p.defs.jobs".
std::string module_name(const rules::engine::NativeRuleContext& context) {
    std::vector<std::string_view> names;
    names.reserve(context.module_parts.size() + 1);
    names.emplace_back(context.package);
    for (const std::string& part : context.module_parts) {
        names.emplace_back(part);
    }
    // The package was added first, so back() is valid even without module parts. Shortening this
    // view leaves the context's own string untouched.
    std::string_view& last = names.back();
    if (last.ends_with(".py")) {
        last.remove_suffix(3);
    }
    if (last == "__init__") {
        names.pop_back();
    }
    std::string name;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            name += '.';
        }
        name += names[i];
    }
    return name;
}

std::string_view before_last(std::string_view text, char separator) {
    const std::size_t at = text.rfind(separator);
    return at == std::string_view::npos ? std::string_view{} : text.substr(0, at);
}

std::optional<std::string_view> file_name(const rules::engine::NativeRuleContext& context) {
    if (context.module_parts.empty()) {
        return std::nullopt;
    }
    return context.module_parts.back();
}

bool file_name_is(const rules::engine::NativeRuleContext& context, std::string_view name) {
    return !context.module_parts.empty() && context.module_parts.back() == name;
}

std::string_view file_stem(std::string_view name) {
    // A name that is just ".py" ends up empty.
    while (name.ends_with(".py")) {
        name.remove_suffix(3);
    }
    return name;
}

std::optional<RoleParts> role_parts(const rules::engine::NativeRuleContext& context) {
    const auto& parts = context.module_parts;
    // The size test guards both indexes and also makes subspan(2) valid: exactly two parts give an
    // empty rest.
    if (parts.size() < 2 || parts[0] != "defs" ||
        std::find(std::begin(kRolePackages), std::end(kRolePackages), parts[1]) ==
            std::end(kRolePackages)) {
        return std::nullopt;
    }
    return RoleParts{parts[1], std::span<const std::string>(parts).subspan(2)};
}

bool private_definition_support(const rules::engine::NativeRuleContext& context) {
    const auto& parts = context.module_parts;
    if (parts.empty()) {
        return false;
    }
    const std::string& name = parts.back();
    if (name == "_types.py" || name == "_models.py" || name == "_constants.py" ||
        name == "_exceptions.py") {
        return true;
    }
    // Whole parts are compared, at any position, so a folder named "my_helpers" does not count.
    return std::find(parts.begin(), parts.end(), "_helpers") != parts.end();
}

std::string dotted(std::span<const std::string> parts) {
    std::string name;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            name += '.';
        }
        name += parts[i];
    }
    return name;
}

std::vector<std::string> import_target(const facts::families::reference::ImportRow& row) {
    if (row.is_from) {
        // The braces build a list of one, so a from-import without module parts yields one empty
        // string, not an empty list.
        return {dotted(row.module_parts)};
    }
    std::vector<std::string> targets;
    // Unlike a from-import, a plain import can yield several targets: `import a.b, c` gives "a.b"
    // and "c".
    targets.reserve(row.aliases.size());
    for (const auto& alias : row.aliases) {
        targets.push_back(alias.name);
    }
    return targets;
}

rules::engine::NativeFaultRow path_fault(std::string_view code, std::optional<std::string> path) {
    return rules::engine::NativeFaultRow{std::string(code), std::nullopt, std::nullopt,
                                         std::move(path), 1, 0};
}

}  // namespace tovra::native::dagster::shared
