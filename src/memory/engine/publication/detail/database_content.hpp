#pragma once

#include <string>

namespace tovra::memory::engine::publication::detail {

// What an existing SQLite database file holds, as far as publication may replace it.
enum class DatabaseContent {
    memory_index,  // the metadata row of a memory index, of any version
    nothing,       // damaged beyond reading its schema, or holding no table
    foreign,       // tables of its own but no memory-index metadata
    unreadable,    // not read for another reason (no memory, no descriptors, an I/O error)
};

// Reads the schema of the SQLite database at the absolute path, and its `meta` row when it has
// that table, without locks and without writing anything. A file that does not begin with
// SQLite's header is the caller's to judge.
DatabaseContent identify_database(const std::string& absolute_path);

}  // namespace tovra::memory::engine::publication::detail
