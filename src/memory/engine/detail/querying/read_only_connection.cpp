/*
 * Opens SQLite connections that are restricted and bound to a time limit before a caller gets
 * them. An index path is first checked to be a regular file, then turned into a read-only URI, and
 * only then opened. The settings are applied next and the clock check is installed last, so a
 * connection that refused a setting is returned as an error.
 */
#include "memory/engine/detail/querying/read_only_connection.hpp"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "memory/engine/detail/sqlite_failure.hpp"
#include "platform/files/path_status.hpp"
#include "platform/sqlite/uri.hpp"

namespace tovra::memory::engine::detail::querying {
namespace {

// The virtual machine instructions between two looks at the clock.
constexpr int kInstructionsPerCheck = 1000;

// SQLite calls this while a statement runs, and a nonzero result interrupts the statement. The
// comparison is inclusive: a deadline equal to the current time has already passed.
int past_deadline(void* deadline) noexcept {
    return Clock::now() >= *static_cast<const Clock::time_point*>(deadline) ? 1 : 0;
}

platform::sqlite::Result<void> configure(sqlite3* handle) {
    const struct {
        int option;
        int value;
    } settings[] = {
        {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
        {SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0},
        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
        {SQLITE_DBCONFIG_DEFENSIVE, 1},
    };
    for (const auto& setting : settings) {
        // SQLite writes the resulting state of the option here. The start value -1 matches neither
        // 0 nor 1, so an option that reports nothing back counts as a failure.
        int applied = -1;
        const int code = sqlite3_db_config(handle, setting.option, setting.value, &applied);
        // A call can succeed and still leave another value than the one asked for. That case is
        // reported as SQLITE_ERROR, so the failure does not carry a success code.
        if (code != SQLITE_OK || applied != setting.value) {
            return platform::sqlite::failure(platform::sqlite::Error{
                code == SQLITE_OK ? SQLITE_ERROR : code, "unable to configure the connection"});
        }
    }
    return {};
}

}  // namespace

platform::sqlite::Result<ReadOnlyConnection> ReadOnlyConnection::open(const std::string& name,
                                                                      int flags,
                                                                      Clock::time_point deadline) {
    auto opened = platform::sqlite::Connection::open(name, flags);
    if (!opened) {
        return platform::sqlite::failure(std::move(opened).error());
    }
    // Allocated on its own because the progress handler keeps the raw address, which must stay the
    // same when the ReadOnlyConnection is moved to the caller.
    auto time_limit = std::make_unique<Clock::time_point>(deadline);
    sqlite3* handle = opened.value().handle();
    if (auto configured = configure(handle); !configured) {
        return platform::sqlite::failure(std::move(configured).error());
    }
    sqlite3_progress_handler(handle, kInstructionsPerCheck, past_deadline, time_limit.get());
    return ReadOnlyConnection(std::move(time_limit), std::move(opened).value());
}

bool names_regular_file(const std::string& path) {
    // A status that cannot be read gives the same answer as a path of another type: false.
    const auto status = platform::files::path_status(path, platform::files::Links::follow);
    return status && status.value().type == platform::files::EntryType::regular;
}

std::optional<std::string> index_uri(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        return std::nullopt;
    }
    return platform::sqlite::file_uri(absolute.native(), "mode=ro&immutable=1");
}

Result<ReadOnlyConnection> open_index(const std::string& path, std::string_view operation,
                                      Clock::time_point deadline) {
    if (!names_regular_file(path)) {
        return failure(MemoryIndexError::index_not_found(path));
    }
    const auto uri = index_uri(path);
    if (!uri) {
        return failure(MemoryIndexError::index_not_found(path));
    }
    // SQLITE_OPEN_URI is needed for the parameters in the name to take effect. SQLITE_OPEN_NOMUTEX
    // drops SQLite's own lock on the connection, so two threads must not use it at the same time.
    auto opened = ReadOnlyConnection::open(
        *uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, deadline);
    if (!opened) {
        return sqlite_failure(operation, std::move(opened).error());
    }
    return std::move(opened).value();
}

}  // namespace tovra::memory::engine::detail::querying
