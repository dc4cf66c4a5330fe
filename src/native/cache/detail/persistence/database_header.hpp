#pragma once

#include <string>

namespace tovra::native::cache::detail::persistence {

// Whether SQLite may be given the file at `path` (which the caller found to be a regular file or
// missing): it is missing or empty, or it starts with an SQLite header whose page size is valid
// and whose recorded size the file holds in full. A file cut short keeps the rest of its pages
// only in a write-ahead log beside it, so then a log with frames must be there. A damaged file
// is refused before SQLite opens it, so that not even a log or shared-memory file appears beside
// it.
bool database_file_is_whole(const std::string& path);

}  // namespace tovra::native::cache::detail::persistence
