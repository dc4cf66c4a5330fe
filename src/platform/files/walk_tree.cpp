#include "platform/files/walk_tree.hpp"

#include <vector>

#include "platform/files/detail/listing.hpp"
#include "platform/interruption/interruption.hpp"

namespace tovra::platform::files {
namespace {

// A directory being visited: the length of its path, its listing and the next entry to visit.
struct Frame {
    std::size_t path_size = 0;
    detail::CompactListing listing;
    std::size_t next = 0;
};

// The entries visited between two looks at the interruption of the call (and the clock).
constexpr std::size_t kEntriesBetweenPolls = 64;

}  // namespace

void walk_tree(const std::string& root, const std::function<void(const TreeEntry&)>& visit) {
    // Frames stay allocated when the walk climbs back out, so the listings of the next
    // directories at the same depth reuse their memory; `path` is the path of the entry being
    // visited, built in place.
    std::vector<Frame> frames(1);
    std::size_t depth = 0;
    if (!detail::read_listing(root, Links::follow, frames[0].listing)) {
        return;
    }
    frames[0].path_size = root.size();
    depth = 1;
    std::string path = root;
    while (depth > 0) {
        Frame& frame = frames[depth - 1];
        if (frame.next == frame.listing.entries.size()) {
            --depth;
            continue;
        }
        if (frame.next % kEntriesBetweenPolls == 0) {
            interruption::stop_on_poll();
        }
        const detail::CompactListing::Entry entry = frame.listing.entries[frame.next++];
        path.resize(frame.path_size);
        if (!path.empty() && path.back() != '/') {
            path.push_back('/');
        }
        const std::size_t name_start = path.size();
        path.append(frame.listing.name(entry));
        const std::string_view view(path);
        visit(TreeEntry{view, view.substr(0, frame.path_size), view.substr(name_start), entry.type,
                        depth});
        if (entry.type != EntryType::directory) {
            continue;
        }
        if (frames.size() == depth) {
            frames.emplace_back();
        }
        Frame& child = frames[depth];
        // The entry was a directory when listed; refusing links keeps a directory swapped for a
        // link meanwhile from leading the walk elsewhere.
        if (detail::read_listing(path, Links::refuse, child.listing)) {
            child.path_size = path.size();
            child.next = 0;
            ++depth;
        }
    }
}

}  // namespace tovra::platform::files
