#pragma once

#include <string>

namespace tovra::memory::engine::detail::publication {

// True when the file at the path is a readable SQLite database that holds tables of its own but
// no memory-index metadata (no `meta` table): a file that publication must not replace. A missing
// file, anything that is not an SQLite database, a damaged or empty one, and a memory index of
// any version are not foreign. The file is read without locks and never written.
bool is_foreign_database(const std::string& path);

}  // namespace tovra::memory::engine::detail::publication
