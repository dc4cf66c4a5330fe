/*
 * Builds the absolute module paths that the layer rules compare. The evaluated file's context
 * gives the base path, and import rows are resolved against that base, with a flag telling whether
 * the file is a package. Base and flag must describe the same file: the base of an "__init__.py"
 * no longer shows that it came from one, yet relative imports depend on it. Candidates build on
 * the resolved targets and add the imported names.
 */
#include "native/rules/layer/module_paths.hpp"

#include <algorithm>

namespace tovra::native::rules::layer {
namespace {

using facts::families::reference::ImportRow;

// The package that holds the module: the module path without its last element, unless the
// module is a package itself.
ModulePath holding_package(const ModulePath& base, bool package_file) {
    ModulePath package = base;
    // A package file's path already names the package: pkg/a/__init__.py and pkg/a/b.py both give
    // pkg.a.
    if (!package_file && !package.empty()) {
        package.pop_back();
    }
    return package;
}

std::vector<ModulePath> relative_targets(const ImportRow& row, const ModulePath& base,
                                         bool package_file) {
    if (row.module_parts.empty()) {
        return {};
    }
    ModulePath target = holding_package(base, package_file);
    // Needs a level of at least 1, which normalized_targets checks before the call. One dot means
    // the holding package itself, so it climbs nothing.
    const std::size_t climb = row.level - 1;
    // Guards the subtraction below, which would wrap around to a huge size.
    if (target.size() < climb) {
        return {};
    }
    // In the module pkg.a.b.c, `from ..d import x` starts at pkg.a.b, climbs one step to pkg.a and
    // ends at pkg.a.d.
    target.resize(target.size() - climb);
    target.insert(target.end(), row.module_parts.begin(), row.module_parts.end());
    return {std::move(target)};
}

}  // namespace

bool is_package_file(const engine::NativeRuleContext& context) {
    return !context.module_parts.empty() && context.module_parts.back() == "__init__.py";
}

ModulePath current_module_parts(const engine::NativeRuleContext& context) {
    ModulePath parts;
    parts.reserve(context.module_parts.size() + 1);
    parts.push_back(context.package);
    parts.insert(parts.end(), context.module_parts.begin(), context.module_parts.end());
    // With no module parts the last element is the package name, which must not lose a ".py"
    // ending or be dropped.
    if (context.module_parts.empty()) {
        return parts;
    }
    std::string& last = parts.back();
    // The suffix goes first so that "__init__.py" becomes the "__init__" tested below: package pkg
    // with a/__init__.py gives pkg.a, with a/b.py it gives pkg.a.b.
    if (last.ends_with(".py")) {
        last.resize(last.size() - 3);
    }
    if (last == "__init__") {
        parts.pop_back();
    }
    return parts;
}

ModulePath split_dotted(std::string_view name) {
    ModulePath parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = name.find('.', start);
        // On the last component dot is npos and the count is larger than what is left, so substr
        // stops at the end. An empty name gives one empty component, so the result always has a
        // back().
        parts.emplace_back(name.substr(start, dot - start));
        if (dot == std::string_view::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

std::string joined(const ModulePath& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) {
            text += separator;
        }
        text += parts[i];
    }
    return text;
}

std::vector<ModulePath> normalized_targets(const ImportRow& row, const ModulePath& base,
                                           bool package_file) {
    if (!row.is_from) {
        std::vector<ModulePath> targets;
        targets.reserve(row.aliases.size());
        for (const auto& alias : row.aliases) {
            targets.push_back(split_dotted(alias.name));
        }
        return targets;
    }
    if (row.level > 0) {
        return relative_targets(row, base, package_file);
    }
    if (row.module_parts.empty()) {
        return {};
    }
    return {row.module_parts};
}

std::vector<ModulePath> import_candidates(const ImportRow& row, const ModulePath& base,
                                          bool package_file) {
    std::vector<ModulePath> candidates = normalized_targets(row, base, package_file);
    if (!row.is_from) {
        return candidates;
    }
    // The list grows inside the loop; the fixed count keeps the added candidates from being
    // extended themselves.
    const std::size_t target_count = candidates.size();
    for (std::size_t t = 0; t < target_count; ++t) {
        for (const auto& alias : row.aliases) {
            // A copy, because push_back may move the elements of the list. `from pkg.a import b`
            // gives pkg.a and then pkg.a.b, since b may be a module or just a name inside pkg.a.
            ModulePath candidate = candidates[t];
            const ModulePath name = split_dotted(alias.name);
            candidate.insert(candidate.end(), name.begin(), name.end());
            if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end()) {
                candidates.push_back(std::move(candidate));
            }
        }
    }
    return candidates;
}

}  // namespace tovra::native::rules::layer
