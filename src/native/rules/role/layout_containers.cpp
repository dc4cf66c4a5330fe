/*
 * Inspects the folder that holds the evaluated file, and both public rules differ only in the role
 * name and the threshold key they hand to container_faults. That function first finds the role
 * package, then checks that the file represents its folder, so a folder with many modules is not
 * reported once per module. After that it tests mixing, module count, depth and bucket names in
 * this order, and one folder can collect several findings. The folder tree is read through a
 * ProjectTree made for each call.
 */
#include "native/rules/role/layout_containers.hpp"

#include <algorithm>
#include <vector>

#include "native/rules/layout_paths/context_paths.hpp"
#include "native/rules/layout_paths/path_names.hpp"
#include "native/rules/layout_paths/python_files.hpp"
#include "native/rules/role/layout_findings.hpp"

namespace tovra::native::rules::role {
namespace {

namespace fs = std::filesystem;
using layout_paths::ProjectTree;

// The folder names that make a bucket look like a role.
bool is_bucket_role_name(std::string_view name) {
    return layout_paths::is_role_folder_name(name) || name == "helpers";
}

// A missing key gives 0, the strictest limit: a single module or a depth of one already exceeds
// it.
std::uint32_t limit_of(const engine::NativeRuleContext& context, std::string_view key) {
    const auto found = context.thresholds.find(key);
    return found == context.thresholds.end() ? 0 : found->second;
}

// Whether the file represents its folder: it is the folder's "__init__.py", or the folder has
// none and the file is its first module.
bool represents(const ProjectTree& tree, const fs::path& file, const fs::path& folder,
                const std::vector<fs::path>& modules) {
    if (layout_paths::file_name(file) == "__init__.py") {
        return true;
    }
    // Whatever exists at that path, even if it is not a regular file, keeps the first module from
    // standing in for the folder.
    if (tree.kind(folder / "__init__.py") != layout_paths::PathKind::missing) {
        return false;
    }
    return !modules.empty() && modules.front() == file;
}

bool holds_buckets(const ProjectTree& tree, const fs::path& folder) {
    const auto beneath = layout_paths::recursive_python(tree, folder);
    // A Python file whose parent is not the folder itself must lie in some subfolder, at whatever
    // depth.
    return std::any_of(beneath.begin(), beneath.end(),
                       [&](const fs::path& path) { return path.parent_path() != folder; });
}

// The role-named buckets from the outermost one the file still represents down to its folder.
std::vector<std::string> role_named_buckets(const ProjectTree& tree, const fs::path& file,
                                            const fs::path& folder, const fs::path& package) {
    std::vector<std::string> names;
    // Climbs from the folder's parent towards the package. Reaching the package is the normal end;
    // the other two tests stop a path that lies outside it from climbing on to the root, whose
    // parent is itself.
    for (fs::path p = folder.parent_path();
         p != package && p.has_relative_path() && layout_paths::relative_within(p, package);
         p = p.parent_path()) {
        const auto anchor = layout_paths::python_anchor(tree, p);
        // An ancestor anchored by another file ends the walk, so this file does not name that
        // bucket or those above it.
        if (!anchor || *anchor != file) {
            break;
        }
        if (auto name = layout_paths::file_name(p); is_bucket_role_name(name)) {
            names.push_back(std::move(name));
        }
    }
    // The walk collected names from the inside out. Reversing them before the folder's own name is
    // added puts the outermost bucket first and the folder last.
    std::reverse(names.begin(), names.end());
    if (auto own = layout_paths::file_name(folder); is_bucket_role_name(own)) {
        names.push_back(std::move(own));
    }
    return names;
}

engine::RuleStatus container_faults(const engine::RuleCall& call, std::string_view role,
                                    std::string_view count_key, engine::Findings& findings) {
    const auto& context = call.context;
    const auto package = layout_paths::role_package(context, role);
    if (!package) {
        return {};  // most files lie in no role package: their own path is not worked out
    }
    const auto file = layout_paths::requesting_file(context);
    if (!file || !file->has_relative_path()) {
        return {};
    }
    const fs::path folder = file->parent_path();
    const ProjectTree tree(context.project_root);
    const auto modules = layout_paths::direct_modules(tree, folder);
    // Must precede the reports below, since it is what limits them to one file per folder.
    if (!represents(tree, *file, folder, modules)) {
        return {};
    }
    const std::string prefix = std::string(role) + "/ ";
    auto report = [&](std::string message) {
        findings.push_back(layout_message_fault(call.code, context, prefix + message));
    };
    if (!modules.empty() && holds_buckets(tree, folder)) {
        report("container mixes direct modules and Python buckets");
    }
    // A count equal to the limit passes: with a limit of 10, ten modules are silent and eleven are
    // reported.
    if (const auto limit = limit_of(context, count_key); limit < modules.size()) {
        report("container has " + std::to_string(modules.size()) + " modules; effective limit is " +
               std::to_string(limit));
    }
    const auto below = layout_paths::relative_within(folder, *package);
    // The package folder itself is at depth zero and is no bucket, so the depth and name checks do
    // not apply to it.
    if (!below || *below == ".") {
        return {};
    }
    // Counts path components below the package: for "a/b" the depth is 2, which a limit of 1
    // reports and a limit of 2 accepts.
    const auto depth = static_cast<std::size_t>(std::distance(below->begin(), below->end()));
    if (const auto limit = limit_of(context, "max_role_depth"); limit < depth) {
        report("bucket depth is " + std::to_string(depth) + "; effective limit is " +
               std::to_string(limit));
    }
    for (const auto& name : role_named_buckets(tree, *file, folder, *package)) {
        report("bucket '" + name + "/' uses a runtime role name");
    }
    return {};
}

}  // namespace

engine::RuleStatus helpers_containers(const engine::RuleCall& call, engine::Findings& findings) {
    return container_faults(call, "_helpers", "max_helpers_container_modules", findings);
}

engine::RuleStatus main_containers(const engine::RuleCall& call, engine::Findings& findings) {
    return container_faults(call, "main", "max_main_container_modules", findings);
}

}  // namespace tovra::native::rules::role
