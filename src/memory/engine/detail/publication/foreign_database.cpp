/*
 * Tells whether publication would overwrite another program's SQLite database. A cheap look at the
 * first 16 bytes comes first, then a read-only connection counts the tables, and those named
 * `meta` apart. A failure at any step answers false, the same as a file that is not foreign.
 */
#include "memory/engine/detail/publication/foreign_database.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/sqlite/connection.hpp"
#include "platform/sqlite/uri.hpp"

namespace tovra::memory::engine::detail::publication {
namespace {

constexpr char kHeader[] = "SQLite format 3";  // with its terminating NUL: 16 bytes

// Whether the path names a regular file that starts with SQLite's header.
bool has_sqlite_header(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; fstat then
    // turns away whatever is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    char header[sizeof kHeader] = {};
    const bool readable = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                          ::pread(fd, header, sizeof header, 0) == sizeof header;
    ::close(fd);
    return readable && std::memcmp(header, kHeader, sizeof header) == 0;
}

}  // namespace

bool is_foreign_database(const std::string& path) {
    if (path.find('\0') != std::string::npos || !has_sqlite_header(path)) {
        return false;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        return false;
    }
    auto opened = platform::sqlite::Connection::open(
        platform::sqlite::file_uri(absolute.native(), "mode=ro&immutable=1"),
        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
    if (!opened) {
        return false;
    }
    auto query = opened.value().prepare(
        "SELECT count(*), count(*) FILTER (WHERE name = 'meta') FROM sqlite_schema "
        "WHERE type = 'table'");
    if (!query) {
        return false;
    }
    auto row = query.value().step();
    if (!row || !row.value()) {
        return false;
    }
    // Two tables without `meta` give 2 and 0, so true; no tables give 0 and 0, so false.
    return query.value().column_int(0) > 0 && query.value().column_int(1) == 0;
}

}  // namespace tovra::memory::engine::detail::publication
