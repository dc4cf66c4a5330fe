#include "memory/engine/querying/detail/query_connection.hpp"

#include <sqlite3.h>

#include <cstring>

#include "memory/engine/errors.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::memory::engine::querying::detail {
namespace {

constexpr int kOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

constexpr const char* kConfiguration = "PRAGMA query_only = ON; PRAGMA trusted_schema = OFF;";

// SQL functions a query may not call: one loads code, the other hands out and takes pointers.
bool is_forbidden_function(const char* name) {
    return name != nullptr && (sqlite3_stricmp(name, "load_extension") == 0 ||
                               sqlite3_stricmp(name, "fts3_tokenizer") == 0);
}

// What a caller's statement may do: read tables and views, call functions, recurse, and read the
// table-valued functions (pragma functions among them, which never change anything; a PRAGMA
// statement cannot stand inside the wrapper). Anything else (writing, attaching, transactions,
// schema changes) is refused when the statement is prepared.
int authorize(void*, int action, const char* table, const char* function, const char*,
              const char*) noexcept {
    switch (action) {
        case SQLITE_SELECT:
        case SQLITE_READ:
        case SQLITE_RECURSIVE:
        case SQLITE_PRAGMA:
            return SQLITE_OK;
        case SQLITE_FUNCTION:
            return is_forbidden_function(function) ? SQLITE_DENY : SQLITE_OK;
        case SQLITE_UPDATE:
            // SQLite asks this of itself while it sets up a table-valued function; the schema
            // table cannot be written (the connection is defensive and answers queries only).
            return table != nullptr && std::strcmp(table, "sqlite_master") == 0 ? SQLITE_OK
                                                                                : SQLITE_DENY;
        default:
            return SQLITE_DENY;
    }
}

// SQLite's message with the URI it was given replaced by the path as the caller wrote it.
platform::sqlite::Error named_as_given(platform::sqlite::Error error, const std::string& uri,
                                       const std::string& path) {
    const auto at = error.message.find(uri);
    if (at != std::string::npos) {
        error.message.replace(at, uri.size(), platform::text::lossy_utf8(path));
    }
    return error;
}

Result<void> attach(platform::sqlite::Connection& connection, const std::string& uri,
                    const std::string& database_path) {
    constexpr std::string_view kOperation = "attach read-only memory index";
    auto statement = connection.prepare("ATTACH DATABASE ?1 AS memory");
    if (!statement) {
        return sqlite_failure(kOperation, std::move(statement).error());
    }
    statement.value().bind_text(1, uri);
    if (auto attached = statement.value().execute(); !attached) {
        return sqlite_failure(kOperation,
                              named_as_given(std::move(attached).error(), uri, database_path));
    }
    return {};
}

Result<void> configure(platform::sqlite::Connection& connection) {
    sqlite3* handle = connection.handle();
    // No further database may be attached: main, temp and the index are all there is.
    sqlite3_limit(handle, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, kMaximumValueBytes);
    if (auto configured = connection.execute_script(kConfiguration); !configured) {
        return sqlite_failure("configure read-only memory query", std::move(configured).error());
    }
    if (const int code = sqlite3_set_authorizer(handle, authorize, nullptr); code != SQLITE_OK) {
        return sqlite_failure("configure read-only memory query",
                              platform::sqlite::Error{code, sqlite3_errstr(code)});
    }
    return {};
}

}  // namespace

Result<reading::ReadOnlyConnection> open_query_connection(const std::string& index_uri,
                                                          const std::string& database_path,
                                                          reading::ReadControl control) {
    auto opened = reading::ReadOnlyConnection::open(":memory:", kOpenFlags, std::move(control));
    if (!opened) {
        return sqlite_failure("open isolated memory query", std::move(opened).error());
    }
    reading::ReadOnlyConnection isolated = std::move(opened).value();
    if (auto attached = attach(isolated.connection(), index_uri, database_path); !attached) {
        return failure(std::move(attached).error());
    }
    if (auto configured = configure(isolated.connection()); !configured) {
        return failure(std::move(configured).error());
    }
    return isolated;
}

}  // namespace tovra::memory::engine::querying::detail
