/*
 * Works out canonical paths and root-relative names for entries met in a walk below one root. The
 * constructor resolves the root once, and ordinary entries are then answered by string work alone.
 * Entries must come from a walk of that same root, because its prefix is cut off by length without
 * being compared.
 */
#include "facts/snapshot/detail/walked_paths.hpp"

#include <climits>
#include <utility>

#include "facts/snapshot/detail/repository_paths.hpp"
#include "platform/files/list_directory.hpp"
#include "platform/files/path_status.hpp"

namespace tovra::facts::snapshot::detail {
namespace {

namespace files = platform::files;

std::vector<std::string> split_names(std::string_view names) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = names.find('/', start);
        // On the last name slash is npos, and substr cuts the oversized count down to what is
        // left.
        parts.emplace_back(names.substr(start, slash - start));
        if (slash == std::string_view::npos) {
            return parts;
        }
        start = slash + 1;
    }
}

}  // namespace

// Resolution reads the member, not the moved-from parameter, so root_ must stay declared before
// canonical_root_.
WalkedPaths::WalkedPaths(std::string root)
    : root_(std::move(root)), canonical_root_(files::canonical_path(root_)) {
    if (canonical_root_) {
        const auto below = components_below(root_, *canonical_root_);
        // True for "/r/" resolving to "/r"; false for a relative root or one reached through a
        // link.
        root_is_canonical_ = below && below->empty();
    }
}

std::string_view WalkedPaths::names_below_root(const files::TreeEntry& entry) const {
    // The walk joins the root and each name with one "/", none after a root that ends with one.
    const std::size_t skip =
        !root_.empty() && root_.back() == '/' ? root_.size() : root_.size() + 1;
    return entry.path.substr(skip);
}

std::optional<std::string> WalkedPaths::canonical_path(const files::TreeEntry& entry) const {
    if (!canonical_root_ || entry.type == files::EntryType::symlink) {
        return files::canonical_path(std::string(entry.path));
    }
    std::string canonical = files::join_path(*canonical_root_, names_below_root(entry));
    if (canonical.size() >= PATH_MAX || entry.path.size() >= PATH_MAX) {
        // Too long for the operating system to resolve: it answers as it does.
        return files::canonical_path(std::string(entry.path));
    }
    return canonical;
}

std::optional<std::vector<std::string>> WalkedPaths::relative_parts(
    const files::TreeEntry& entry, const std::string& canonical) const {
    if (!canonical_root_ || entry.type == files::EntryType::symlink) {
        return root_relative_parts(root_, canonical);
    }
    if (!root_is_canonical_) {
        return std::nullopt;
    }
    return split_names(names_below_root(entry));
}

}  // namespace tovra::facts::snapshot::detail
