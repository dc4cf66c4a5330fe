#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "native/rules/layout_paths/project_tree.hpp"

// What a domain folder holds besides modules: named subdomains, role entries, and sibling folders
// whose names share an owner prefix.
namespace tovra::native::rules::layout_paths {

// Sibling folders whose names start with the same prefix and "_".
struct PrefixGroup {
    std::string prefix;
    std::vector<std::string> names;  // bytewise order

    friend bool operator==(const PrefixGroup&, const PrefixGroup&) = default;
};

// The entries, in listing order, that are directories (links inside the project followed) with
// a Python file beneath, named neither a role folder name nor "__pycache__".
std::vector<std::filesystem::path> named_subdomains(const ProjectTree& tree,
                                                    const std::filesystem::path& directory);

// The entries, files and folders alike, in listing order, whose names are Python identifiers
// that hold a "_" but do not start with one.
std::vector<std::filesystem::path> prefix_candidates(const ProjectTree& tree,
                                                     const std::filesystem::path& directory);

// The candidates that are directories with a Python file beneath, grouped by their name up to
// the first "_" (a "_" at the end of the name joins no group). Groups in bytewise order of their
// prefixes, one-name groups included.
std::vector<PrefixGroup> prefix_groups(const ProjectTree& tree,
                                       const std::filesystem::path& directory);

// Whether the directory directly holds a role folder or role module beside at least one named
// subdomain.
bool mixed_domain(const ProjectTree& tree, const std::filesystem::path& directory);

}  // namespace tovra::native::rules::layout_paths
