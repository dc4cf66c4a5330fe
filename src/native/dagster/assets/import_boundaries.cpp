/*
 * Checks the imports of modules below defs/assets against what an asset package may reach inside
 * its own project. The package folder is first found by walking up from the file, then turned into
 * a dotted prefix that import targets are compared with. Targets outside the project package are
 * ignored, and a module with no enclosing asset package gets no findings.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "native/dagster/assets/import_boundaries.hpp"
#include "native/dagster/shared/module_paths.hpp"

namespace tovra::native::dagster::assets {
namespace {

using facts::families::reference::ImportRow;

// The folder of the asset package that holds the file: the nearest folder above it, the
// file's own first, with an "assets.py" among the project's modules.
std::optional<std::string> asset_package_directory(const RuleCall& call) {
    const auto& modules = call.plane.modules;
    std::string_view directory = shared::before_last(call.context.path, '/');
    while (true) {
        const std::string assets = std::string(directory) + "/assets.py";
        if (std::any_of(modules.begin(), modules.end(),
                        [&](const auto& module) { return module.path == assets; })) {
            return std::string(directory);
        }
        // The folder without a slash has already been tested above when the walk gives up, so the
        // topmost folder can still match.
        if (directory.find('/') == std::string_view::npos) {
            return std::nullopt;
        }
        directory = shared::before_last(directory, '/');
    }
}

// Shared resources and utilities of the project package, reached by public names only.
bool shared_name(std::string_view target, const std::string& package, const ImportRow& row) {
    // The trailing dots matter: `pkg.resources.db` passes but bare `pkg.resources` does not, while
    // `pkg.utils` is accepted both alone and as a parent.
    const bool named = target.starts_with(package + ".defs.resources.") ||
                       target.starts_with(package + ".resources.") ||
                       target == package + ".utils" || target.starts_with(package + ".utils.");
    if (!named) {
        return false;
    }
    // Every "."-separated segment after the first.
    std::string_view rest = target.substr(std::min(target.size(), target.find('.')));
    // The rest begins with a dot on each round. For `pkg.utils._io` it is `._utils`-free
    // `.utils._io`, then `._io`, where the leading underscore rejects the target. The min calls
    // turn a failed find into an empty rest instead of an out-of-range substr.
    while (!rest.empty()) {
        rest.remove_prefix(1);
        if (rest.starts_with('_')) {
            return false;
        }
        rest = rest.substr(std::min(rest.size(), rest.find('.')));
    }
    return std::none_of(row.aliases.begin(), row.aliases.end(),
                        [](const auto& alias) { return alias.bound_name.starts_with('_'); });
}

// The asset package's own main, private helpers and role modules.
bool own_name(std::string_view target, const std::string& package_directory) {
    const std::string prefix = package_directory + ".";
    if (!target.starts_with(prefix)) {
        return false;
    }
    const std::string_view rest = target.substr(prefix.size());
    // Only names below `_helpers` match, because of the dot; the other role modules must match
    // exactly, so `models.x` is refused.
    return rest == "main" || rest.starts_with("_helpers.") || rest == "constants" ||
           rest == "exceptions" || rest == "models" || rest == "types";
}

}  // namespace

RuleStatus import_boundaries(const RuleCall& call, Findings& findings) {
    const auto& parts = call.context.module_parts;
    if (parts.size() < 2 || parts[0] != "defs" || parts[1] != "assets") {
        return {};
    }
    const auto directory = asset_package_directory(call);
    if (!directory) {
        return {};
    }
    std::string dotted_directory = *directory;
    // Makes the folder comparable with import targets: `pkg/defs/assets/orders` becomes
    // `pkg.defs.assets.orders`.
    std::replace(dotted_directory.begin(), dotted_directory.end(), '/', '.');
    const std::string& package = call.context.package;
    for (const ImportRow& row : call.program.reference_rows().imports) {
        for (const std::string& target : shared::import_target(row)) {
            // The added dot keeps a package such as `pkg2` from being taken for a part of `pkg`.
            if (target != package && !target.starts_with(package + ".")) {
                continue;
            }
            if (shared_name(target, package, row) || own_name(target, dotted_directory) ||
                (row.is_from && target.ends_with(".assets"))) {
                continue;
            }
            findings.push_back(rules::engine::location_fault(call.code, row.line, row.column));
            // One import row gives at most one finding, however many of its targets are refused.
            break;
        }
    }
    return {};
}

}  // namespace tovra::native::dagster::assets
