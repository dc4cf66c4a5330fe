#pragma once

#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace tovra::facts::snapshot {

// The canonical forms of the directories that the targets of questions lie in, each found once
// while a set of recorded questions is asked again: the canonical form of a target is then its
// directory's followed by its name, one status call instead of the system resolving every
// component of the path anew. Answers are exactly those of platform::files::canonical_path as
// long as the directories do not change meanwhile; a target that is itself a symbolic link, or a
// path that does not end in a plain name, is resolved whole. Meant to live for one asking of the
// questions (so the next asking sees the file system as it is then), and asked from several
// threads at once.
class ResolvedDirectories {
  public:
    // The canonical absolute form of `path` (see platform::files::canonical_path); nothing when
    // it cannot be resolved.
    std::optional<std::string> canonical_path(const std::string& path);

  private:
    std::optional<std::string> canonical_directory(const std::string& directory);

    std::shared_mutex mutex_;
    std::unordered_map<std::string, std::optional<std::string>> directories_;
};

}  // namespace tovra::facts::snapshot
