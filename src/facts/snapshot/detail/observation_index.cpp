/*
 * Builds the index that listing queries are answered from. The queries are reduced to a few
 * directories that do not contain one another, each tree is walked once into the sets of files and
 * directories and the listings by parent, and a last pass derives the covered directories and
 * paths from those listings. That pass reads what the walks recorded, so it must come after all of
 * them.
 */
#include "facts/snapshot/detail/observation_index.hpp"

#include <algorithm>
#include <string_view>

#include "facts/snapshot/detail/repository_paths.hpp"
#include "platform/files/path_status.hpp"
#include "platform/files/walk_tree.hpp"

namespace tovra::facts::snapshot::detail {
namespace {

namespace files = platform::files;

// Only these kinds need a walk; the others are answered from the live file system. A new kind that
// reads the index must be added here, or its directories may never be walked.
bool reads_listings(const std::string& kind) {
    return kind == "directory_entries" || kind == "python_anchor" || kind == "glob";
}

bool is_directory(const std::string& path) {
    const auto status = files::path_status(path, files::Links::follow);
    return status && status.value().type == files::EntryType::directory;
}

bool is_regular_file(const std::string& path) {
    const auto status = files::path_status(path, files::Links::follow);
    return status && status.value().type == files::EntryType::regular;
}

// Whether walking `path` stays inside the repository, wherever links on the way lead.
bool lies_inside(const std::string& root, const std::string& path,
                 ResolvedDirectories* directories) {
    const auto canonical =
        directories != nullptr ? directories->canonical_path(path) : files::canonical_path(path);
    return canonical && components_below(root, *canonical).has_value();
}

// Compares component by component, not by bytes. As plain strings "a-b" sorts between "a" and
// "a/b", because "-" comes before "/"; by components the order is "a", "a/b", "a-b", so everything
// below "a" directly follows it.
bool component_order(const std::string& left, const std::string& right) {
    const auto a = path_components(left);
    const auto b = path_components(right);
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

std::vector<std::string> traversal_roots(const std::string& root,
                                         const std::vector<RepositoryObservationQuery>& queries,
                                         ResolvedDirectories* directories) {
    std::vector<std::string> candidates;
    for (const auto& query : queries) {
        if (!reads_listings(query.kind)) {
            continue;
        }
        // A path that cannot be joined, is no directory or leads outside is skipped without an
        // error, and its query later finds no listing.
        auto path = join_query_path(root, query.query_path);
        if (path && is_directory(*path) && lies_inside(root, *path, directories)) {
            candidates.push_back(std::move(*path));
        }
    }
    std::sort(candidates.begin(), candidates.end(), component_order);
    std::vector<std::string> roots;
    for (auto& candidate : candidates) {
        // Sorted, so a duplicate or a path below a kept root follows that root directly.
        if (!roots.empty() && components_below(roots.back(), candidate)) {
            continue;
        }
        roots.push_back(std::move(candidate));
    }
    return roots;
}

void record_tree(const std::string& traversal_root, RepositoryObservationIndex& index) {
    files::walk_tree(traversal_root, [&](const files::TreeEntry& entry) {
        auto relative = repository_relative_value(index.root, entry.path);
        // The repository root is nobody's entry; build() puts "." into the directories itself.
        if (!relative || *relative == ".") {
            return;
        }
        // A link to a regular file counts as a file. A link to a directory, or a broken one,
        // enters neither set but still appears in its parent's listing below.
        if (entry.type == files::EntryType::directory) {
            index.directories.insert(*relative);
        } else if (entry.type == files::EntryType::regular ||
                   (entry.type == files::EntryType::symlink &&
                    is_regular_file(std::string(entry.path)))) {
            index.files.insert(*relative);
        }
        // Comes last because it moves the relative path away, which the inserts above still need.
        if (auto parent = repository_relative_value(index.root, entry.parent)) {
            index.directory_entries[*parent].push_back(std::move(*relative));
        }
    });
}

// Requires the trees of all roots to be recorded already. An explicit stack replaces recursion, so
// deep trees cannot exhaust the call stack.
void cover_directories(const std::vector<std::string>& roots, RepositoryObservationIndex& index) {
    for (const auto& root : roots) {
        auto relative = repository_relative_value(index.root, root);
        if (!relative) {
            continue;
        }
        index.covered_directories.push_back(*relative);
        std::vector<std::string> stack{std::move(*relative)};
        while (!stack.empty()) {
            // Looked up before the pop, which destroys the string used as the key; the iterator
            // points into the map and stays valid.
            const auto found = index.directory_entries.find(stack.back());
            stack.pop_back();
            if (found == index.directory_entries.end()) {
                continue;
            }
            const std::size_t first = stack.size();
            for (const auto& entry : found->second) {
                if (index.directories.count(entry) != 0) {
                    index.covered_directories.push_back(entry);
                    stack.push_back(entry);
                }
            }
            // The stack takes from its end, so the new children are turned round to be visited in
            // listing order. If r holds a and b, and a holds c, the covered order is r, a, b, a/c
            // (paths shortened to start below r).
            std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
        }
    }
    // Joins the listings in covered order, so the paths include subdirectories and links as well
    // as files. This order is the one glob answers come out in.
    for (const auto& directory : index.covered_directories) {
        const auto found = index.directory_entries.find(directory);
        if (found != index.directory_entries.end()) {
            index.covered_paths.insert(index.covered_paths.end(), found->second.begin(),
                                       found->second.end());
        }
    }
}

}  // namespace tovra::facts::snapshot::detail

namespace tovra::facts::snapshot {

std::optional<RepositoryObservationIndex> RepositoryObservationIndex::build(
    const std::string& root, const std::vector<RepositoryObservationQuery>& queries,
    ResolvedDirectories* directories) {
    // The root must be canonical because candidates are resolved to canonical paths and then
    // compared with it; a root reached through a link would make them all look outside.
    auto canonical = platform::files::canonical_path(root);
    if (!canonical) {
        return std::nullopt;
    }
    RepositoryObservationIndex index;
    index.root = std::move(*canonical);
    // Added by hand, as record_tree skips the root, and present even when no query needs a walk.
    index.directories.insert(".");
    const auto roots = detail::traversal_roots(index.root, queries, directories);
    for (const auto& traversal_root : roots) {
        detail::record_tree(traversal_root, index);
    }
    detail::cover_directories(roots, index);
    return index;
}

}  // namespace tovra::facts::snapshot
