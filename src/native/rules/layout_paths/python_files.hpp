#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "native/rules/layout_paths/project_tree.hpp"

// The Python files of a directory: those directly in it, those anywhere beneath it, and the one
// that represents it. Path order compares components from the first, each bytewise, so a file
// directly in "a" sorts before one in "a.b".
namespace tovra::native::rules::layout_paths {

// Appends every Python file beneath the directory, depth first: each entry in bytewise name
// order, a directory (or a link to one inside the project) searched before the next entry is
// taken, any other entry appended when its name has the extension "py"; the files come in path
// order. A directory met a second time in one search (through a link, or a link cycle) is not
// searched again, so every search ends and reads each directory once.
void collect_python(const ProjectTree& tree, const std::filesystem::path& directory,
                    std::vector<std::filesystem::path>& accumulator);

// The Python files beneath the directory, in path order.
std::vector<std::filesystem::path> recursive_python(const ProjectTree& tree,
                                                    const std::filesystem::path& directory);

// The first Python file beneath the directory in path order, the first of `recursive_python`;
// the search stops there.
std::optional<std::filesystem::path> first_python(const ProjectTree& tree,
                                                  const std::filesystem::path& directory);

// Whether any Python file lies beneath the directory; stops at the first one.
bool holds_python(const ProjectTree& tree, const std::filesystem::path& directory);

// The directory's own entries whose names have the extension "py", other than "__init__.py", in
// path order. Names decide, not kinds: a folder "x.py" is one.
std::vector<std::filesystem::path> direct_modules(const ProjectTree& tree,
                                                  const std::filesystem::path& directory);

// The Python files beneath the directory's "main" folder, leaving out every "__init__.py".
std::vector<std::filesystem::path> main_entries(const ProjectTree& tree,
                                                const std::filesystem::path& directory);

// The file that represents the directory: its "__init__.py" when that is a file, else its first
// direct module, else its first Python file anywhere beneath; nothing when it has none.
// The repository observation index, which answers the "python_anchor" question the planner asks
// for this, can name another file: it takes the smallest path by whole text (a file in "a.b"
// before one in "a"), walks no directory link, and counts regular files whose names end in ".py"
// (".py" too, but no folder "x.py").
std::optional<std::filesystem::path> python_anchor(const ProjectTree& tree,
                                                   const std::filesystem::path& directory);

}  // namespace tovra::native::rules::layout_paths
