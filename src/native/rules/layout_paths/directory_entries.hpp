#pragma once

#include <filesystem>
#include <vector>

#include "native/rules/layout_paths/project_tree.hpp"

namespace tovra::native::rules::layout_paths {

// The paths of the directory's entries (the directory joined with each name), in the order the
// operating system lists them. A directory that cannot be read, or lies outside the project, has
// none.
std::vector<std::filesystem::path> directory_entries(const ProjectTree& tree,
                                                     const std::filesystem::path& directory);

}  // namespace tovra::native::rules::layout_paths
