#pragma once

#include <optional>
#include <string>

#include "platform/sqlite/connection.hpp"

namespace tovra::native::cache::detail::persistence {

// Where the cache of one repository lives: `.tovra/cache/v4.db` below the repository root. The
// paths are absolute (a relative root is taken from the working directory once), so SQLite never
// reads a user's path as a URI and every check and open below meets the same file.
struct DatabaseLocation {
    std::string tovra_folder;  // <root>/.tovra
    std::string cache_folder;  // <root>/.tovra/cache
    std::string file;          // <root>/.tovra/cache/v4.db
};

// The location below `repo_root` (used as given, links and all); nothing when the root holds a
// NUL byte or the working directory cannot be read.
std::optional<DatabaseLocation> locate_database(const std::string& repo_root);

// The two folders are real directories and the file a regular file, each tested without
// following a symbolic link.
bool database_is_readable(const DatabaseLocation& location);

// A read-only connection inside an open read transaction, which is never committed: every query
// on it sees one snapshot. Nothing when the file is not readable or SQLite refuses it.
std::optional<platform::sqlite::Connection> readable_connection(const DatabaseLocation& location);

// A read-write connection in write-ahead-log mode, creating the folders and the file as needed.
// Nothing when a link or another kind of entry stands in the way, when SQLite refuses the file,
// or when the file is neither empty nor the cache's own: a foreign file is identified before
// anything is written to it, and is left as it is.
std::optional<platform::sqlite::Connection> writable_connection(const DatabaseLocation& location);

// Takes the write lock ("BEGIN IMMEDIATE", waiting at most the busy timeout) and makes sure the
// file is the cache's own, stamping an empty file inside the transaction (the stamp becomes
// durable with its COMMIT). False otherwise; the transaction is then left for the caller to
// close, which rolls it back.
bool begin_writable_transaction(platform::sqlite::Connection& connection);

// The file carries the cache's application id and user version, and its `records` table has
// exactly the cache's columns.
bool database_identity_is_current(platform::sqlite::Connection& connection);

}  // namespace tovra::native::cache::detail::persistence
