#pragma once

#include <string>

#include "memory/engine/errors.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine::publication::detail {

// Opens the new, empty database file at the absolute path for a build: foreign keys left to the
// row writers, no journal and no synchronous writes (the file is private until it is flushed and
// renamed), temporary storage in memory, one deferred transaction begun and the index schema
// created in it.
Result<platform::sqlite::Connection> open_index(const std::string& absolute_path);

// Ends the build's transaction, committing it or rolling it back, and closes the connection.
Result<void> finish_index(platform::sqlite::Connection& connection, bool commit);

// After a failure: rolls back an open transaction (its own failure ignored) and closes.
void abandon_index(platform::sqlite::Connection& connection) noexcept;

}  // namespace tovra::memory::engine::publication::detail
