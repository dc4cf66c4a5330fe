#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files/types.hpp"

namespace tovra::platform::files {

// One entry of a directory listing: its name (any bytes but "/" and NUL) and its type.
struct DirectoryEntry {
    std::string name;
    EntryType type;
};

// One entry met by the tree walk. The views stay valid only during the visit.
struct TreeEntry {
    std::string_view path;    // the root as given, joined with the entry's names below it
    std::string_view parent;  // the path of the directory that lists the entry
    std::string_view name;
    EntryType type;
    std::size_t depth;  // 1 for the root's own entries
};

}  // namespace tovra::platform::files
