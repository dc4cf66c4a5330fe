#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/models.hpp"

// The canonical path and root-relative parts of what a walk below one root meets.
namespace tovra::facts::snapshot::detail {

// Resolves the root once; every entry that is not a symbolic link then has the canonical path of
// its folder followed by the names that led to it (the walk enters real directories only), so
// only links need the operating system's own resolution. The answers are those of resolving
// each entry's path in turn.
class WalkedPaths {
  public:
    explicit WalkedPaths(std::string root);

    // The entry's canonical path, or nothing when it cannot be resolved.
    std::optional<std::string> canonical_path(const platform::files::TreeEntry& entry) const;

    // The parts of `canonical` below the root exactly as it was passed in, or nothing.
    std::optional<std::vector<std::string>> relative_parts(const platform::files::TreeEntry& entry,
                                                           const std::string& canonical) const;

  private:
    // The entry's names below the root, joined by "/".
    std::string_view names_below_root(const platform::files::TreeEntry& entry) const;

    std::string root_;
    std::optional<std::string> canonical_root_;
    // The root as passed in names its canonical path component by component, so the parts of an
    // entry reached without a link are the names below the root.
    bool root_is_canonical_ = false;
};

}  // namespace tovra::facts::snapshot::detail
