#include "platform/files/walk_tree.hpp"

#include <utility>
#include <vector>

#include "platform/files/list_directory.hpp"

namespace tovra::platform::files {
namespace {

// A directory being visited: its path, its listing and the next entry to visit.
struct Frame {
    std::string path;
    std::vector<DirectoryEntry> entries;
    std::size_t next = 0;
};

}  // namespace

void walk_tree(const std::string& root, const std::function<void(const TreeEntry&)>& visit) {
    std::vector<Frame> stack;
    if (auto entries = list_directory(root, Links::follow)) {
        stack.push_back(Frame{root, std::move(*entries)});
    }
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.entries.size()) {
            stack.pop_back();
            continue;
        }
        const DirectoryEntry& entry = frame.entries[frame.next++];
        std::string path = join_path(frame.path, entry.name);
        visit(TreeEntry{path, frame.path, entry.name, entry.type, stack.size()});
        if (entry.type != EntryType::directory) {
            continue;
        }
        // The entry was a directory when listed; refusing links keeps a directory swapped for a
        // link meanwhile from leading the walk elsewhere.
        if (auto entries = list_directory(path, Links::refuse)) {
            stack.push_back(Frame{std::move(path), std::move(*entries)});
        }
    }
}

}  // namespace tovra::platform::files
