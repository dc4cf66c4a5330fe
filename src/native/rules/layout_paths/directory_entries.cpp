/*
 * Lists a directory through ProjectTree but joins the names to the path the caller gave, not to
 * the resolved target, so entries of a linked folder keep the link's path.
 */
#include "native/rules/layout_paths/directory_entries.hpp"

namespace tovra::native::rules::layout_paths {

std::vector<std::filesystem::path> directory_entries(const ProjectTree& tree,
                                                     const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> paths;
    const auto resolved = tree.directory(directory);
    if (!resolved) {
        return paths;
    }
    for (const auto& entry : tree.entries(*resolved)) {
        paths.push_back(directory / entry.name);
    }
    return paths;
}

}  // namespace tovra::native::rules::layout_paths
