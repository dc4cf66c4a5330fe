#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "memory/engine/errors.hpp"

namespace tovra::memory::engine::detail::publication {

// The folder and the file name of a database path. The file name is the last "/"-separated
// component; a path without one (empty, a root, or ending in "/", "." or "..") has none.
struct DatabaseLocation {
    std::string folder;  // "." for a bare file name
    std::string file_name;
};
std::optional<DatabaseLocation> database_location(const std::string& database_path);

// Creates a new, empty file named ".tmp" and six random characters in the folder, with the
// permissions of any new file (0666 less the file-creation mask), and returns its path (folder
// joined with the name). The file is never one that existed before.
Result<std::string> create_temporary_file(const std::string& folder);

// The path whose text is the path's text followed by the suffix ("-journal", "-wal", "-shm").
std::string sidecar_path(const std::string& path, std::string_view suffix);

// Removes each file; a missing one is no failure, any other failure wraps the error in
// `CleanupFailed` and the removal goes on with the next path. Returns the final error.
MemoryIndexError cleanup_files(MemoryIndexError error, std::span<const std::string> paths);

// Removes the file; true when it is gone (also when it never existed), else false with errno set.
bool remove_file(const std::string& path) noexcept;

// Writes the file's content to the disk. Failure: the operating system's error number.
int flush_file(const std::string& path) noexcept;

// Writes the folder's entries to the disk, as far as the system allows (after a rename).
void flush_folder(const std::string& folder) noexcept;

}  // namespace tovra::memory::engine::detail::publication
