#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/system_error.hpp"
#include "platform/files/types.hpp"

namespace tovra::platform::files {

// One entry of a directory listing: its name (any bytes but "/" and NUL) and its type.
struct DirectoryEntry {
    std::string name;
    EntryType type;
};

// One entry met by the tree walk. The views stay valid only during the visit.
struct TreeEntry {
    std::string_view path;    // the root as given, joined with the entries' names below it
    std::string_view parent;  // the path of the directory that lists the entry
    std::string_view name;
    EntryType type;
    std::size_t depth;  // 1 for the root's own entries
};

// A listed entry whose type could not be read (it vanished meanwhile, for example).
struct UnclassifiedEntry {
    std::string name;
    SystemError error;
};

// The entries of one directory, in the order the operating system lists them, without "." and
// "..".
struct DirectoryListing {
    std::vector<DirectoryEntry> entries;
    std::vector<UnclassifiedEntry> unclassified;
    std::optional<SystemError> failure;  // reading stopped early with this error
};

// An instant as the file system records it, relative to the Unix epoch.
struct Timestamp {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
};

// The status of an entry itself (a symbolic link is not followed).
struct FileStatus {
    EntryType type = EntryType::other;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    Timestamp modified;
    Timestamp changed;
};

// The whole content of a regular file and the status of the very file that was read.
struct FileContent {
    std::string bytes;
    FileStatus status;
};

struct ReadFailure {
    ReadFailureKind kind = ReadFailureKind::system;
    SystemError error;  // for ReadFailureKind::system
};

}  // namespace tovra::platform::files
