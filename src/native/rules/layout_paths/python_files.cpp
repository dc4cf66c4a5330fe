#include "native/rules/layout_paths/python_files.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>

#include "native/rules/layout_paths/directory_entries.hpp"
#include "native/rules/layout_paths/path_names.hpp"

namespace tovra::native::rules::layout_paths {
namespace {

namespace fs = std::filesystem;
namespace files = platform::files;

// One directory of a search, with the entries not yet taken.
struct SearchFrame {
    ResolvedDirectory directory;
    std::vector<files::DirectoryEntry> entries;
    std::size_t next = 0;
};

// A search of the Python files beneath one directory, on a stack of its own rather than the call
// stack, so that no depth of folders can exhaust it. Each directory's entries are taken in
// bytewise name order, so files are found in path order: the first one found is the first in
// path order, and a directory reached twice (through links) is searched under the path that
// comes first in path order, whatever order the file system lists entries in.
class PythonSearch {
  public:
    explicit PythonSearch(const ProjectTree& tree) : tree_(tree) {}

    // Hands each file found to `found` until it answers false.
    void run(const fs::path& directory, const std::function<bool(fs::path)>& found) {
        if (auto start = tree_.directory(directory)) {
            enter(std::move(*start));
        }
        while (!stack_.empty()) {
            auto& frame = stack_.back();
            if (frame.next == frame.entries.size()) {
                stack_.pop_back();
                continue;
            }
            const auto& entry = frame.entries[frame.next++];
            if (auto sub = tree_.subdirectory(frame.directory, entry)) {
                enter(std::move(*sub));
                continue;
            }
            fs::path path = frame.directory.path / entry.name;
            if (is_python_file(path) && !found(std::move(path))) {
                return;
            }
        }
    }

  private:
    // Searches the directory next, unless this search has been there before.
    void enter(ResolvedDirectory directory) {
        if (!visited_.insert({directory.device, directory.inode}).second) {
            return;
        }
        auto entries = tree_.entries(directory);
        std::sort(entries.begin(), entries.end(),
                  [](const files::DirectoryEntry& a, const files::DirectoryEntry& b) {
                      return a.name < b.name;
                  });
        stack_.push_back(SearchFrame{std::move(directory), std::move(entries), 0});
    }

    const ProjectTree& tree_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> visited_;
    std::vector<SearchFrame> stack_;
};

std::vector<fs::path> in_path_order(std::vector<fs::path> paths) {
    // fs::path compares component by component, each bytewise.
    std::stable_sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

void collect_python(const ProjectTree& tree, const fs::path& directory,
                    std::vector<fs::path>& accumulator) {
    PythonSearch(tree).run(directory, [&](fs::path path) {
        accumulator.push_back(std::move(path));
        return true;
    });
}

std::vector<fs::path> recursive_python(const ProjectTree& tree, const fs::path& directory) {
    std::vector<fs::path> found;
    collect_python(tree, directory, found);  // found in path order
    return found;
}

std::optional<fs::path> first_python(const ProjectTree& tree, const fs::path& directory) {
    std::optional<fs::path> first;
    PythonSearch(tree).run(directory, [&](fs::path path) {
        first = std::move(path);
        return false;
    });
    return first;
}

bool holds_python(const ProjectTree& tree, const fs::path& directory) {
    bool any = false;
    PythonSearch(tree).run(directory, [&](fs::path) {
        any = true;
        return false;
    });
    return any;
}

std::vector<fs::path> direct_modules(const ProjectTree& tree, const fs::path& directory) {
    std::vector<fs::path> modules;
    for (auto& entry : directory_entries(tree, directory)) {
        if (is_python_file(entry) && file_name(entry) != "__init__.py") {
            modules.push_back(std::move(entry));
        }
    }
    return in_path_order(std::move(modules));
}

std::vector<fs::path> main_entries(const ProjectTree& tree, const fs::path& directory) {
    auto entries = recursive_python(tree, directory / "main");
    std::erase_if(entries, [](const fs::path& path) { return file_name(path) == "__init__.py"; });
    return entries;
}

std::optional<fs::path> python_anchor(const ProjectTree& tree, const fs::path& directory) {
    fs::path initialiser = directory / "__init__.py";
    if (tree.kind(initialiser) == PathKind::file) {
        return initialiser;
    }
    auto modules = direct_modules(tree, directory);
    if (!modules.empty()) {
        return std::move(modules.front());
    }
    return first_python(tree, directory);
}

}  // namespace tovra::native::rules::layout_paths
