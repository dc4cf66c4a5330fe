/*
 * Locates, checks and opens the SQLite file that holds the cache. Both ways of opening test the
 * folders and the file before SQLite sees them; the writing path then identifies the content and
 * switches to write-ahead logging. A new file stays without table and stamp until
 * begin_writable_transaction, which identifies it again under the write lock and sets it up.
 * Failures come back as empty optionals or false.
 */
#include "native/cache/detail/persistence/database.hpp"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "native/cache/detail/persistence/database_header.hpp"
#include "platform/files/list_directory.hpp"

namespace tovra::native::cache::detail::persistence {
namespace {

namespace sqlite = platform::sqlite;

constexpr std::int64_t kApplicationId = 1398035009;  // "STRA"
// Both numbers are written out again in kStamp and must stay equal to it, or a freshly stamped
// file would be identified as foreign.
constexpr std::int64_t kUserVersion = 1;
constexpr int kBusyTimeoutMilliseconds = 1000;
// NOFOLLOW makes SQLite refuse a symbolic link, and NOMUTEX leaves out its connection lock, so one
// connection must not be used by two threads at once.
constexpr int kOpenFlags = SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;

// Must agree with kColumns in names, types, order and key, because records_columns_are_current
// compares the stored table with that list.
constexpr const char* kCreateTable =
    "CREATE TABLE records (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, data BLOB NOT "
    "NULL) WITHOUT ROWID";
constexpr const char* kStamp = "PRAGMA application_id = 1398035009; PRAGMA user_version = 1";
// Any schema object of the file's own: SQLite's internal names all begin with "sqlite_".
constexpr std::string_view kAnyOwnObject =
    "SELECT 1 FROM sqlite_schema WHERE substr(name, 1, 7) <> 'sqlite_' LIMIT 1";

// One column of `records` as PRAGMA table_info describes it.
struct ColumnInfo {
    std::string_view name;
    std::string_view type;
    std::int64_t not_null;
    // Counted from 1 within the primary key; 0 means the column is not part of it.
    std::int64_t primary_key_position;
};
constexpr std::array<ColumnInfo, 3> kColumns = {{
    {"key", "TEXT", 1, 1},
    {"kind", "TEXT", 1, 0},
    {"data", "BLOB", 1, 0},
}};

enum class EntryKind { missing, directory, regular, other, unknown };

// What stands at the path itself (a symbolic link is not followed).
EntryKind entry_kind(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        // Other errors, such as a denied search permission, do not prove absence, so they become
        // unknown and callers refuse to go on.
        return errno == ENOENT ? EntryKind::missing : EntryKind::unknown;
    }
    if (S_ISDIR(status.st_mode)) {
        return EntryKind::directory;
    }
    return S_ISREG(status.st_mode) ? EntryKind::regular : EntryKind::other;
}

// The directory exists as a real directory afterwards (made now, or by someone else meanwhile).
bool ensure_directory(const std::string& path) {
    switch (entry_kind(path)) {
        case EntryKind::directory:
            return true;
        case EntryKind::missing:
            // mkdir also fails when another process made the directory first, so the path is
            // looked at again before giving up. The mode is narrowed by the process's umask.
            return mkdir(path.c_str(), 0777) == 0 || entry_kind(path) == EntryKind::directory;
        default:
            return false;
    }
}

std::optional<std::string> working_directory() {
    // Given a null buffer, getcwd allocates one of the needed size with malloc, hence the release
    // through free.
    const std::unique_ptr<char, decltype(&std::free)> path(getcwd(nullptr, 0), &std::free);
    if (!path) {
        return std::nullopt;
    }
    return std::string(path.get());
}

std::optional<sqlite::Connection> open_connection(const std::string& file, int flags) {
    auto opened = sqlite::Connection::open(file, flags | kOpenFlags);
    if (!opened) {
        return std::nullopt;
    }
    sqlite::Connection connection = std::move(opened).value();
    connection.set_busy_timeout(kBusyTimeoutMilliseconds);
    return connection;
}

// The statement of the query, standing on its first row; nothing when it fails or has no row.
std::optional<sqlite::Statement> first_row(sqlite::Connection& connection, std::string_view sql) {
    auto statement = connection.prepare(sql);
    if (!statement) {
        return std::nullopt;
    }
    auto row = statement.value().step();
    // Two separate cases end here: the step failed, or it succeeded without a row.
    if (!row || !row.value()) {
        return std::nullopt;
    }
    return std::move(statement).value();
}

std::optional<std::int64_t> query_integer(sqlite::Connection& connection, std::string_view sql) {
    auto row = first_row(connection, sql);
    return row ? std::optional(row->column_int(0)) : std::nullopt;
}

std::optional<std::string> query_text(sqlite::Connection& connection, std::string_view sql) {
    auto row = first_row(connection, sql);
    // The text is copied while the statement holding it is still alive.
    return row ? std::optional(std::string(row->column_text(0))) : std::nullopt;
}

// Keeps an SQL error (nothing) apart from a query without rows (false), which first_row does not.
std::optional<bool> query_has_row(sqlite::Connection& connection, std::string_view sql) {
    auto statement = connection.prepare(sql);
    if (!statement) {
        return std::nullopt;
    }
    auto row = statement.value().step();
    if (!row) {
        return std::nullopt;
    }
    return row.value();
}

bool records_columns_are_current(sqlite::Connection& connection) {
    auto statement = connection.prepare("PRAGMA table_info(records)");
    if (!statement) {
        return false;
    }
    sqlite::Statement& info = statement.value();
    std::size_t count = 0;
    for (;;) {
        auto row = info.step();
        if (!row) {
            return false;
        }
        if (!row.value()) {
            // A missing table yields no rows, so the count is 0 instead of 3 and the check fails.
            return count == kColumns.size();
        }
        // A further row after the three expected ones means an extra column; stopping here also
        // keeps the index below within the array.
        if (count == kColumns.size()) {
            return false;
        }
        const ColumnInfo& expected = kColumns[count++];
        // In table_info's rows, column 1 is the name, 2 the type, 3 the NOT NULL flag and 5 the
        // primary key position.
        if (info.column_text(1) != expected.name || info.column_text(2) != expected.type ||
            info.column_int(3) != expected.not_null ||
            info.column_int(5) != expected.primary_key_position) {
            return false;
        }
    }
}

enum class FileIdentity { empty, current, foreign };

// What the file is: empty (no stamp and no schema object of its own), the cache's own, or
// anything else. Nothing when SQLite cannot read it (not a database, locked past the timeout).
std::optional<FileIdentity> identify(sqlite::Connection& connection) {
    const auto application_id = query_integer(connection, "PRAGMA application_id");
    const auto user_version = query_integer(connection, "PRAGMA user_version");
    const auto has_objects = query_has_row(connection, kAnyOwnObject);
    if (!application_id || !user_version || !has_objects) {
        return std::nullopt;
    }
    // All three must hold: a file with both numbers at 0 but a table of its own belongs to someone
    // else and goes on to the full check, which finds it foreign.
    if (*application_id == 0 && *user_version == 0 && !*has_objects) {
        return FileIdentity::empty;
    }
    return database_identity_is_current(connection) ? FileIdentity::current : FileIdentity::foreign;
}

bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Just the first text is folded, so the second must already be lower case: "WAL" matches
        // "wal".
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lower[i]) {
            return false;
        }
    }
    return true;
}

bool use_write_ahead_log(sqlite::Connection& connection) {
    const auto mode = query_text(connection, "PRAGMA journal_mode");
    if (!mode) {
        return false;
    }
    if (!equals_ignoring_ascii_case(*mode, "wal")) {
        // SQLite answers with the mode now in force, which may be the old one without any error,
        // so the answer is compared too.
        const auto changed = query_text(connection, "PRAGMA journal_mode = WAL");
        if (!changed || !equals_ignoring_ascii_case(*changed, "wal")) {
            return false;
        }
    }
    // This setting belongs to the connection, not the file, so it is made even when the log mode
    // was already on.
    return connection.execute_script("PRAGMA synchronous = NORMAL").ok();
}

}  // namespace

std::optional<DatabaseLocation> locate_database(const std::string& repo_root) {
    // The system calls take C strings and would stop at the NUL, meeting a different path.
    if (repo_root.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    std::string root = repo_root;
    if (!root.starts_with('/')) {
        const std::optional<std::string> cwd = working_directory();
        if (!cwd) {
            return std::nullopt;
        }
        root = platform::files::join_path(*cwd, repo_root);
    }
    DatabaseLocation location;
    location.tovra_folder = platform::files::join_path(root, ".tovra");
    location.cache_folder = platform::files::join_path(location.tovra_folder, "cache");
    location.file = platform::files::join_path(location.cache_folder, "v4.db");
    return location;
}

bool database_is_readable(const DatabaseLocation& location) {
    return entry_kind(location.file) == EntryKind::regular &&
           entry_kind(location.tovra_folder) == EntryKind::directory &&
           entry_kind(location.cache_folder) == EntryKind::directory;
}

std::optional<sqlite::Connection> readable_connection(const DatabaseLocation& location) {
    // The header check comes before SQLite opens the file, so a damaged one is turned away
    // untouched.
    if (!database_is_readable(location) || !database_file_is_whole(location.file)) {
        return std::nullopt;
    }
    auto connection = open_connection(location.file, SQLITE_OPEN_READONLY);
    // A plain BEGIN is deferred: the snapshot is fixed by the first read, not here.
    if (!connection || !connection->execute_script("PRAGMA query_only = ON; BEGIN")) {
        return std::nullopt;
    }
    return connection;
}

std::optional<sqlite::Connection> writable_connection(const DatabaseLocation& location) {
    // The outer folder must come first, as mkdir makes a single level.
    if (!ensure_directory(location.tovra_folder) || !ensure_directory(location.cache_folder)) {
        return std::nullopt;
    }
    const EntryKind file = entry_kind(location.file);
    // A missing file is accepted because the open below creates it.
    if ((file != EntryKind::missing && file != EntryKind::regular) ||
        !database_file_is_whole(location.file)) {
        return std::nullopt;
    }
    auto connection = open_connection(location.file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!connection) {
        return std::nullopt;
    }
    // Only the cache's own file, or an empty one, may be switched to the write-ahead log.
    const std::optional<FileIdentity> identity = identify(*connection);
    // The order matters: changing the journal mode writes to the file, so its identity must be
    // known by then.
    if (!identity || *identity == FileIdentity::foreign || !use_write_ahead_log(*connection)) {
        return std::nullopt;
    }
    return connection;
}

bool begin_writable_transaction(sqlite::Connection& connection) {
    // Taking the write lock at the start keeps other writers out between the identity check and
    // the stamping.
    if (!connection.execute_script("BEGIN IMMEDIATE")) {
        return false;
    }
    // Another writer may have stamped or replaced the file since the connection was opened, so
    // the identity is settled again under the write lock.
    const std::optional<FileIdentity> identity = identify(connection);
    if (identity == FileIdentity::empty) {
        // Table and stamp go into the same transaction, so other connections see both or neither;
        // a table without its stamp would be identified as foreign.
        return connection.execute_script(kCreateTable) && connection.execute_script(kStamp);
    }
    // An identity that could not be read is an empty optional, equal to neither value, and so
    // gives false.
    return identity == FileIdentity::current;
}

bool database_identity_is_current(sqlite::Connection& connection) {
    return query_integer(connection, "PRAGMA application_id") == kApplicationId &&
           query_integer(connection, "PRAGMA user_version") == kUserVersion &&
           records_columns_are_current(connection);
}

}  // namespace tovra::native::cache::detail::persistence
