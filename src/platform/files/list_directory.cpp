/*
 * Lists a single directory by path through a Directory object that lives only for the call, and
 * joins path strings. Every failure, from an empty path to a refused listing, ends in the same
 * empty optional, so the error number is lost here.
 */
#include "platform/files/list_directory.hpp"

#include <utility>

#include "platform/files/directory.hpp"

namespace tovra::platform::files {

std::optional<std::vector<DirectoryEntry>> list_directory(const std::string& path, Links links) {
    if (path.empty()) {
        return std::nullopt;
    }
    auto directory = Directory::open(path, links);
    if (!directory) {
        return std::nullopt;
    }
    auto listing = directory.value().list();
    if (!listing) {
        return std::nullopt;
    }
    // Entries that vanished meanwhile and a listing cut short leave what was read so far.
    return std::move(listing.value().entries);
}

std::string join_path(std::string_view directory, std::string_view name) {
    std::string path;
    path.reserve(directory.size() + 1 + name.size());
    path.append(directory);
    // An empty `directory` must stay without a slash: "" and "b" give "b", where adding one would
    // turn a relative name into the absolute "/b".
    if (!path.empty() && path.back() != '/') {
        path.push_back('/');
    }
    path.append(name);
    return path;
}

}  // namespace tovra::platform::files
