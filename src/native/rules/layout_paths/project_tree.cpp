/*
 * Reads the project's tree while holding lookups inside the root. A path must first lie within the
 * root by its text (relative_within), then its canonical form must lie within the canonical root
 * (inside_target), and that canonical target is what gets read, with links refused. A search
 * starts with directory, lists the result with entries and descends with subdirectory, which
 * passes on both the path as built and the resolved target.
 */
#include "native/rules/layout_paths/project_tree.hpp"

#include <utility>

#include "platform/files/list_directory.hpp"
#include "platform/files/path_status.hpp"

namespace tovra::native::rules::layout_paths {
namespace {

namespace fs = std::filesystem;
namespace files = platform::files;

// Whether the canonical `target` is `root` or lies below it.
bool canonical_within(std::string_view target, std::string_view root) {
    if (!target.starts_with(root)) {
        return false;
    }
    // A shared prefix is not enough: with root "/srv/app", the target "/srv/app2" has "2" at index
    // 8 and is turned down, while "/srv/app/x" has "/" there. A root ending in "/", such as "/"
    // itself, already ends at a component boundary.
    return target.size() == root.size() || root.ends_with('/') || target[root.size()] == '/';
}

PathKind kind_of(files::EntryType type) {
    switch (type) {
        case files::EntryType::regular:
            return PathKind::file;
        case files::EntryType::directory:
            return PathKind::directory;
        // kind asks about a canonical path, which held no link when it was worked out, so a link
        // met here reads as missing instead of being followed.
        case files::EntryType::symlink:
            return PathKind::missing;
        case files::EntryType::other:
            break;
    }
    return PathKind::other;
}

// Whether the path's text is already in normal form with nothing to work out: components
// separated by single "/", none of them "." or "..", no "/" at the end.
bool plain(std::string_view text) noexcept {
    if (text.empty() || text.back() == '/') {
        return false;
    }
    std::size_t start = text.front() == '/' ? 1 : 0;
    while (true) {
        const std::size_t slash = text.find('/', start);
        // Without a further slash the length is far too large, and substr cuts it to the rest of
        // the text.
        const std::string_view component = text.substr(start, slash - start);
        if (component.empty() || component == "." || component == "..") {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        start = slash + 1;
    }
}

}  // namespace

std::optional<fs::path> relative_within(const fs::path& path, const fs::path& root) {
    // The common case by text alone: both plain, the path the root itself or below it.
    const std::string_view text = path.native();
    const std::string_view root_text = root.native();
    // Only for plain texts does a text prefix followed by "/" prove containment. With root
    // "/p/app", "/p/app/src/a.py" gives "src/a.py"; "/p/app2" falls through to the slower way
    // below, which rejects it.
    if (plain(root_text) && plain(text) && text.starts_with(root_text)) {
        if (text.size() == root_text.size()) {
            return fs::path(".");
        }
        if (text[root_text.size()] == '/') {
            return fs::path(text.substr(root_text.size() + 1));
        }
    }
    const fs::path normal_root = root.lexically_normal();
    const fs::path normal = path.lexically_normal();
    if (normal.is_absolute() != normal_root.is_absolute()) {
        return std::nullopt;
    }
    fs::path relative = normal.lexically_relative(normal_root);
    if (relative.empty()) {
        return std::nullopt;
    }
    // With root "/p/app", the path "/p/app/../b" becomes "/p/b" and then "../b", which is
    // rejected. Comparing whole components keeps a folder named "..b" allowed.
    for (const auto& component : relative) {
        if (component == "..") {
            return std::nullopt;
        }
    }
    return relative;
}

// An empty root is resolved as ".". The canonical root is worked out once, here; if that fails,
// inside_target answers nothing for any path.
ProjectTree::ProjectTree(std::string_view project_root)
    : root_(std::string(project_root)),
      normal_root_(root_.lexically_normal()),
      canonical_root_(files::canonical_path(root_.empty() ? "." : root_.string())) {}

bool ProjectTree::lies_within(const fs::path& path) const {
    return relative_within(path, root_).has_value();
}

std::optional<std::string> ProjectTree::inside_target(const fs::path& path) const {
    // The text check alone would let through a link inside the project that points elsewhere; the
    // canonical check below stops that one.
    if (!canonical_root_ || !lies_within(path)) {
        return std::nullopt;
    }
    auto target = files::canonical_path(path.empty() ? "." : path.string());
    if (!target || !canonical_within(*target, *canonical_root_)) {
        return std::nullopt;
    }
    return target;
}

PathKind ProjectTree::kind(const fs::path& path) const {
    const auto target = inside_target(path);
    if (!target) {
        return PathKind::missing;
    }
    const auto status = files::path_status(*target, files::Links::refuse);
    return status ? kind_of(status.value().type) : PathKind::missing;
}

std::optional<ResolvedDirectory> ProjectTree::resolved(fs::path path, std::string target) const {
    const auto status = files::path_status(target, files::Links::refuse);
    if (!status || status.value().type != files::EntryType::directory) {
        return std::nullopt;
    }
    // The path stays as the caller knows it. Device and inode identify the directory itself, which
    // lets PythonSearch notice one it reaches again by another path.
    return ResolvedDirectory{std::move(path), std::move(target), status.value().device,
                             status.value().inode};
}

std::optional<ResolvedDirectory> ProjectTree::directory(const fs::path& path) const {
    auto target = inside_target(path);
    if (!target) {
        return std::nullopt;
    }
    return resolved(path, std::move(*target));
}

std::vector<files::DirectoryEntry> ProjectTree::entries(const ResolvedDirectory& directory) const {
    // The canonical target holds no link, so refusing one as its last component only guards
    // against a directory replaced meanwhile.
    auto listed = files::list_directory(directory.target, files::Links::refuse);
    // A failed listing gives the same empty result as an empty directory.
    return listed ? std::move(*listed) : std::vector<files::DirectoryEntry>{};
}

std::optional<ResolvedDirectory> ProjectTree::subdirectory(
    const ResolvedDirectory& parent, const files::DirectoryEntry& entry) const {
    fs::path path = parent.path / entry.name;
    if (entry.type == files::EntryType::directory) {
        // A real directory's name joined to a canonical parent needs no new resolving; resolved
        // still confirms that it is a directory.
        return resolved(std::move(path), files::join_path(parent.target, entry.name));
    }
    if (entry.type == files::EntryType::symlink) {
        // A link may lead outside the project, so it takes the full route through inside_target.
        return directory(path);
    }
    return std::nullopt;
}

}  // namespace tovra::native::rules::layout_paths
