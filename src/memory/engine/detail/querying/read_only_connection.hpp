#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "memory/engine/errors.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine::detail::querying {

using Clock = std::chrono::steady_clock;

// How long one read of an index may run: past it, SQLite interrupts the running statement, which
// then fails with SQLite's "interrupted".
inline constexpr std::chrono::seconds kReadTimeLimit{10};

// A connection of one read of the index, closed with it. Whatever the file holds, SQLite runs
// defensively on it: no extension loading, no FTS3 tokenizer pointers, views and triggers of the
// file limited to innocuous functions, and every statement interrupted once the deadline passed.
class ReadOnlyConnection {
  public:
    // Opens the database named by `name` (a "file:" URI or ":memory:") with the open flags.
    static platform::sqlite::Result<ReadOnlyConnection> open(const std::string& name, int flags,
                                                             Clock::time_point deadline);

    platform::sqlite::Connection& connection() noexcept { return connection_; }

  private:
    ReadOnlyConnection(std::unique_ptr<Clock::time_point> deadline,
                       platform::sqlite::Connection connection)
        : deadline_(std::move(deadline)), connection_(std::move(connection)) {}

    // Read by the progress handler: it lives at a fixed address and outlives the connection
    // (members are destroyed in reverse order).
    std::unique_ptr<Clock::time_point> deadline_;
    platform::sqlite::Connection connection_;
};

// Whether the path names an existing regular file, symbolic links followed.
bool names_regular_file(const std::string& path);

// The URI that opens the published index at `path` for reading only. The index is immutable:
// publication replaces the file by a rename and never writes it in place, so SQLite needs no
// lock and creates no journal, WAL or shared-memory file beside it. A relative path is made
// absolute against the working folder; nothing when that fails.
std::optional<std::string> index_uri(const std::string& path);

// Opens the published index at `path` for reading: `IndexNotFound` unless it names a regular
// file; a failing open is the `Sqlite` error of `operation`.
Result<ReadOnlyConnection> open_index(const std::string& path, std::string_view operation,
                                      Clock::time_point deadline);

}  // namespace tovra::memory::engine::detail::querying
