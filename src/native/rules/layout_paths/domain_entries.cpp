/*
 * Sorts the direct entries of a domain folder by name and content. Each function lists the folder
 * afresh through directory_entries and tests names before it searches a folder for Python files,
 * since that search may walk a whole subtree. prefix_groups narrows the result of
 * prefix_candidates, and mixed_domain relies on named_subdomains.
 */
#include "native/rules/layout_paths/domain_entries.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "native/rules/layout_paths/directory_entries.hpp"
#include "native/rules/layout_paths/path_names.hpp"
#include "native/rules/layout_paths/python_files.hpp"

namespace tovra::native::rules::layout_paths {
namespace {

namespace fs = std::filesystem;

bool is_python_folder(const ProjectTree& tree, const fs::path& path) {
    return tree.kind(path) == PathKind::directory && holds_python(tree, path);
}

bool is_role_entry(const fs::path& path) {
    const std::string name = file_name(path);
    // A role folder name counts by name alone, without asking what kind of entry carries it.
    return is_role_folder_name(name) || (is_python_file(path) && is_role_module_name(name));
}

}  // namespace

std::vector<fs::path> named_subdomains(const ProjectTree& tree, const fs::path& directory) {
    std::vector<fs::path> subdomains;
    for (auto& entry : directory_entries(tree, directory)) {
        const std::string name = file_name(entry);
        if (!is_role_folder_name(name) && name != "__pycache__" && is_python_folder(tree, entry)) {
            subdomains.push_back(std::move(entry));
        }
    }
    return subdomains;
}

std::vector<fs::path> prefix_candidates(const ProjectTree& tree, const fs::path& directory) {
    std::vector<fs::path> candidates;
    for (auto& entry : directory_entries(tree, directory)) {
        const std::string name = file_name(entry);
        // The empty test guards front(), as file_name gives an empty name for one that is not
        // UTF-8. The whole name must be an identifier, so "order_items" passes and
        // "order_items.py" fails on its ".".
        if (!name.empty() && name.front() != '_' && name.find('_') != std::string::npos &&
            python_identifier(name)) {
            candidates.push_back(std::move(entry));
        }
    }
    return candidates;
}

std::vector<PrefixGroup> prefix_groups(const ProjectTree& tree, const fs::path& directory) {
    std::map<std::string, std::vector<std::string>> groups;
    for (const auto& candidate : prefix_candidates(tree, directory)) {
        std::string name = file_name(candidate);
        const auto underscore = name.find('_');
        // For "order_" the underscore is at 5 and the size is 6, so nothing follows the prefix and
        // the name is skipped; "order_items" goes on under "order".
        if (underscore + 1 == name.size() || !is_python_folder(tree, candidate)) {
            continue;
        }
        groups[name.substr(0, underscore)].push_back(std::move(name));
    }
    std::vector<PrefixGroup> ordered;
    for (auto& [prefix, names] : groups) {
        // The map already orders the prefixes, but the names arrive in listing order and need
        // sorting.
        std::sort(names.begin(), names.end());
        ordered.push_back(PrefixGroup{prefix, std::move(names)});
    }
    return ordered;
}

bool mixed_domain(const ProjectTree& tree, const fs::path& directory) {
    const auto entries = directory_entries(tree, directory);
    return std::any_of(entries.begin(), entries.end(), is_role_entry) &&
           !named_subdomains(tree, directory).empty();
}

}  // namespace tovra::native::rules::layout_paths
