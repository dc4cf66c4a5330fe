#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/database_folder.hpp"

namespace tovra::memory::engine::publication::detail {

// The folder and the file name of a database path. The file name is the last "/"-separated
// component; a path without one (empty, a root, or ending in "/", "." or "..") has none.
struct DatabaseLocation {
    std::string folder;  // "." for a bare file name
    std::string file_name;
};
std::optional<DatabaseLocation> database_location(const std::string& database_path);

// The path whose text is the path's text followed by the suffix ("-journal", "-wal", "-shm").
std::string sidecar_path(const std::string& path, std::string_view suffix);

// Removes each entry of the folder; a missing one is no failure, any other failure wraps the
// error in `CleanupFailed` (naming the entry by its path) and the removal goes on with the next
// name. Returns the final error.
MemoryIndexError cleanup_files(MemoryIndexError error, const DatabaseFolder& folder,
                               std::span<const std::string> names);

// Removes the journal and the write-ahead log (with its shared-memory file) that SQLite left
// beside the file `name` of the folder, when they are SQLite's: they belonged to the file that
// publication just replaced, and SQLite would otherwise apply them to the new one.
void remove_stale_sidecars(const DatabaseFolder& folder, const std::string& name) noexcept;

}  // namespace tovra::memory::engine::publication::detail
