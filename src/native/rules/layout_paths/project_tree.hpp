#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/rules/layout_paths/types.hpp"
#include "platform/files/models.hpp"

// The directory tree below a project's root, as the layout rules may read it. Paths are given and
// returned as the rules build them (the project root joined with further components); what is
// read is always what such a path resolves to, and only when that lies inside the project root:
// a path that climbs out with ".." or is absolute elsewhere, and a symbolic link whose target lies
// outside, read as nothing at all. Every failure reads as absence; nothing is cached.
namespace tovra::native::rules::layout_paths {

// A directory as a search meets it: the path it is known by and the directory it resolves to.
struct ResolvedDirectory {
    std::filesystem::path path;
    std::string target;  // canonical, without links
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

class ProjectTree {
  public:
    explicit ProjectTree(std::string_view project_root);

    const std::filesystem::path& root() const noexcept { return root_; }

    // Whether the path lies at or below the project root by its text alone ("." and ".." worked
    // out, links not looked at).
    bool lies_within(const std::filesystem::path& path) const;

    // What the path names; a link is followed only while its target stays inside.
    PathKind kind(const std::filesystem::path& path) const;

    // The directory the path resolves to, when it is one inside the project.
    std::optional<ResolvedDirectory> directory(const std::filesystem::path& path) const;

    // The entries of a resolved directory in the order the operating system lists them, with
    // their types read without following links; an entry that cannot be read is left out.
    std::vector<platform::files::DirectoryEntry> entries(const ResolvedDirectory& directory) const;

    // The directory an entry of `parent` resolves to, when the entry (a directory, or a link to
    // one inside the project) is one.
    std::optional<ResolvedDirectory> subdirectory(
        const ResolvedDirectory& parent, const platform::files::DirectoryEntry& entry) const;

  private:
    // The canonical form of the path, when it lies inside the project.
    std::optional<std::string> inside_target(const std::filesystem::path& path) const;
    std::optional<ResolvedDirectory> resolved(std::filesystem::path path, std::string target) const;

    std::filesystem::path root_;
    std::filesystem::path normal_root_;
    std::optional<std::string> canonical_root_;
};

// The path made relative to `root` by its text, or nothing when it does not lie at or below it.
std::optional<std::filesystem::path> relative_within(const std::filesystem::path& path,
                                                     const std::filesystem::path& root);

}  // namespace tovra::native::rules::layout_paths
