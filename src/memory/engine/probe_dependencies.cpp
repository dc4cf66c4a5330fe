/*
 * Runs the checks in a fixed order on one in-memory connection: SQLite answers a constant query,
 * Git discovery and its exclude rules load, then SQLite reports its version. The first failure
 * ends the run and its message becomes the result. Both queries go through single_value, which
 * turns a failed prepare, a failed step, a missing row or a wrong type into text.
 */
#include "memory/engine/probe_dependencies.hpp"

#include <sqlite3.h>

#include <limits>
#include <string_view>

#include "platform/git/excludes.hpp"
#include "platform/git/repository.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine {
namespace {

using platform::result::failure;
using Probe = platform::result::Result<std::string, std::string>;
using Checked = platform::result::Result<void, std::string>;

// The same flags open_index uses for a build. NOMUTEX leaves out SQLite's own locking, so one
// connection must not be used by two threads at once.
constexpr int kOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

// The first column of the statement's single row, read by `read` (which returns false when the
// value has the wrong type), or the failure's message.
template <class Read>
Checked single_value(platform::sqlite::Connection& connection, const char* sql, Read read) {
    auto statement = connection.prepare(sql);
    if (!statement) {
        return failure(std::move(statement).error().message);
    }
    auto stepped = statement.value().step();
    if (!stepped) {
        return failure(std::move(stepped).error().message);
    }
    if (!stepped.value()) {
        return failure(std::string("the query returned no row"));
    }
    // `read` runs while the statement still stands on its row. It may fill its target before it
    // returns false, so callers use the target only after success.
    if (!read(statement.value())) {
        return failure(std::string("the query returned a value of another type"));
    }
    return {};
}

Checked check_sqlite(platform::sqlite::Connection& connection) {
    std::int64_t value = 0;
    auto read = single_value(connection, "SELECT 1", [&](const platform::sqlite::Statement& row) {
        value = row.column_int(0);
        // An integer outside 32 bits counts as the wrong type: 4294967297 fails here and never
        // reaches the comparison with 1.
        return row.column_type(0) == SQLITE_INTEGER &&
               value >= std::numeric_limits<std::int32_t>::min() &&
               value <= std::numeric_limits<std::int32_t>::max();
    });
    if (!read) {
        return read;
    }
    if (value != 1) {
        return failure(std::string("SQLite dependency probe returned an unexpected value"));
    }
    return {};
}

Checked check_git(const std::string& repository_root) {
    auto repository = platform::git::Repository::discover(repository_root);
    if (!repository) {
        return failure(std::move(repository).error());
    }
    // The rules are built only to see whether that succeeds; they are dropped on return.
    auto rules = platform::git::ExcludeRules::prepare(repository.value());
    if (!rules) {
        return failure(std::move(rules).error());
    }
    return {};
}

}  // namespace

Probe probe_dependencies(const std::string& repository_root) {
    auto opened = platform::sqlite::Connection::open(":memory:", kOpenFlags);
    if (!opened) {
        return failure(std::move(opened).error().message);
    }
    if (auto sqlite = check_sqlite(opened.value()); !sqlite) {
        return failure(std::move(sqlite).error());
    }
    if (auto git = check_git(repository_root); !git) {
        return failure(std::move(git).error());
    }
    std::string version;
    auto read = single_value(opened.value(), "SELECT sqlite_version()",
                             [&](const platform::sqlite::Statement& row) {
                                 version = row.column_text(0);
                                 return row.column_type(0) == SQLITE_TEXT;
                             });
    if (!read) {
        return failure(std::move(read).error());
    }
    return version;
}

}  // namespace tovra::memory::engine
