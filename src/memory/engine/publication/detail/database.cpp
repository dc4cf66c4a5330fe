#include "memory/engine/publication/detail/database.hpp"

#include <sqlite3.h>

#include "memory/engine/errors.hpp"
#include "memory/engine/schema/memory_schema.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

constexpr int kOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

// Foreign keys are not enforced here: the row writers check every reference against the
// documents written (`DocumentIdentities`) and fail as an enforced key would, without a search of
// the documents index for every row.
constexpr const char* kConfiguration =
    "PRAGMA foreign_keys = OFF; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
    "PRAGMA temp_store = MEMORY;";

// The file is written once, front to back, in one transaction, and most of its bytes are long
// texts: 16 KiB pages keep those texts in far fewer overflow pages than SQLite's 4 KiB default,
// so the build makes about a quarter of the writes. Set before the first page exists, so it holds
// for the whole file.
constexpr const char* kPageSize = "PRAGMA page_size = 16384;";

// The rows only ever go in at the right edge of each table and index, so a cache of 32 pages
// holds the pages being filled and the paths down to them, and the build reads almost nothing
// back. SQLite's default of 2 MiB holds 4 times as many pages, each one memory the process has
// not touched yet; on a virtual machine a first touch of a memory page costs tens of
// microseconds, and the larger cache cost the building thread 1,400-1,500 more page faults (at
// 1,000 and at 10,000 documents) for some 30 pages written and read back fewer per 1,000
// documents.
constexpr const char* kCacheSize = "PRAGMA cache_size = -512;";

// The system's SQLite may be built to zero every byte a page gives up (cells moved by a split,
// a page's free space when it is laid out anew). The file holds nothing but this build's rows,
// and nothing is deleted from it, so that zeroing guards nothing here; it costs 2 to 16 percent
// of the writing, depending on the table. Only this connection's setting: every other connection
// to the published index keeps the library's default.
constexpr const char* kKeepFreeBytes = "PRAGMA secure_delete = OFF;";

}  // namespace

Result<platform::sqlite::Connection> open_index(const std::string& absolute_path) {
    auto opened = platform::sqlite::Connection::open(absolute_path, kOpenFlags);
    if (!opened) {
        return sqlite_failure("open temporary memory index", std::move(opened).error());
    }
    platform::sqlite::Connection connection = std::move(opened).value();
    const struct {
        std::string sql;
        std::string_view operation;
    } steps[] = {
        {kConfiguration, "configure temporary memory index"},
        {kPageSize, "configure temporary memory index"},
        {kCacheSize, "configure temporary memory index"},
        {kKeepFreeBytes, "configure temporary memory index"},
        {"BEGIN DEFERRED", "begin memory index transaction"},
        {std::string(schema::memory_schema_sql()), "create memory schema"},
    };
    for (const auto& step : steps) {
        if (auto done = connection.execute_script(step.sql); !done) {
            auto error = sqlite_failure(step.operation, std::move(done).error());
            abandon_index(connection);
            return error;
        }
    }
    return connection;
}

Result<void> finish_index(platform::sqlite::Connection& connection, bool commit) {
    auto ended = connection.execute_script(commit ? "COMMIT" : "ROLLBACK");
    if (!ended) {
        auto error = sqlite_failure(
            commit ? "commit memory index transaction" : "rollback invalid memory index",
            std::move(ended).error());
        abandon_index(connection);
        return error;
    }
    if (auto closed = connection.close(); !closed) {
        return sqlite_failure("close temporary memory index", std::move(closed).error());
    }
    return {};
}

void abandon_index(platform::sqlite::Connection& connection) noexcept {
    if (connection.handle() == nullptr) {
        return;
    }
    if (!connection.autocommit()) {
        try {
            static_cast<void>(connection.execute_script("ROLLBACK"));
        } catch (...) {
        }
    }
    try {
        static_cast<void>(connection.close());
    } catch (...) {
    }
}

}  // namespace tovra::memory::engine::publication::detail
