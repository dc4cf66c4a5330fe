/*
 * Builds the places of a request's file by joining text and never asks the disk, so a returned
 * path need not exist. Each result passes through inside_project, which turns one that leaves the
 * project root into none. leaf_dir starts from domain_dir, which like role_package starts from
 * scope_root, so a none at an early step carries through to the later ones.
 */
#include "native/rules/layout_paths/context_paths.hpp"

#include "native/rules/layout_paths/path_names.hpp"
#include "native/rules/layout_paths/project_tree.hpp"

namespace tovra::native::rules::layout_paths {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> inside_project(fs::path path, const engine::NativeRuleContext& context) {
    // Only the verdict of relative_within is used: the path goes back as it was joined, with any
    // "." or ".." still in it.
    if (!relative_within(path, fs::path(context.project_root))) {
        return std::nullopt;
    }
    return path;
}

}  // namespace

std::optional<fs::path> requesting_file(const engine::NativeRuleContext& context) {
    return inside_project(fs::path(context.project_root) / context.path, context);
}

std::optional<fs::path> scope_root(const engine::NativeRuleContext& context) {
    std::string_view root;
    for (const auto& configured : context.configured_roots) {
        if (configured.scope == context.scope) {
            root = configured.path;
            break;
        }
    }
    // Joining an absolute root replaces the project root instead of extending it, so the check has
    // to run on the joined path.
    return inside_project(fs::path(context.project_root) / root, context);
}

std::optional<fs::path> domain_dir(const engine::NativeRuleContext& context) {
    const auto root = scope_root(context);
    if (!root || context.module_parts.empty()) {
        return std::nullopt;
    }
    return inside_project(*root / context.module_parts.front(), context);
}

std::optional<fs::path> leaf_dir(const engine::NativeRuleContext& context) {
    const auto& parts = context.module_parts;
    if (context.scope != "root" || parts.size() < 2) {
        return std::nullopt;
    }
    // The scope is "root", so its scope root is that of the first root configured as "root".
    const auto base = domain_dir(context);
    if (!base) {
        return std::nullopt;
    }
    // Parts {"shop", "main", "run.py"} give the folder "shop", while {"shop", "cart", "main",
    // "run.py"} give "shop/cart".
    if (parts.size() == 2 || is_role_folder_name(parts[1]) || parts[1].ends_with(".py")) {
        return base;
    }
    return inside_project(*base / parts[1], context);
}

std::optional<fs::path> role_package(const engine::NativeRuleContext& context,
                                     std::string_view role) {
    const auto& parts = context.module_parts;
    if (parts.size() < 2) {
        return std::nullopt;
    }
    // The last part is the file itself and is left out. The first role folder decides alone: for
    // {"shop", "main", "types", "x.py"} the role "main" gives "shop/main" and "types" gives none.
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
        if (!is_role_folder_name(parts[k])) {
            continue;
        }
        auto package = scope_root(context);
        if (parts[k] != role || !package) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i <= k; ++i) {
            *package /= parts[i];
        }
        return inside_project(std::move(*package), context);
    }
    return std::nullopt;
}

}  // namespace tovra::native::rules::layout_paths
