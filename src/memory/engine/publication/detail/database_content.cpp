/*
 * Classifies an existing database file in two steps: a count of the tables in its schema, then, if
 * one is named `meta`, a look at that table's rows. Errors met while opening or reading the schema
 * are sorted by failed_read; errors met in `meta` itself make the file foreign.
 */
#include "memory/engine/publication/detail/database_content.hpp"

#include <sqlite3.h>

#include "memory/engine/reading/read_only_connection.hpp"
#include "platform/sqlite/uri.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

namespace sqlite = platform::sqlite;

// An aggregate without GROUP BY gives one row even for an empty schema, so a database without
// tables shows as a count of 0.
constexpr std::string_view kTables =
    "SELECT count(*), count(*) FILTER (WHERE name = 'meta') FROM sqlite_schema "
    "WHERE type = 'table'";
constexpr std::string_view kMetadata =
    "SELECT schema_version, parser_contract_version FROM main.meta";

// What a failure to read the schema says of the file: damage, or nothing about its content.
DatabaseContent failed_read(const sqlite::Error& error) {
    // The low byte of an extended code is its primary code: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xFF is 11, SQLITE_CORRUPT.
    const int primary = error.code & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? DatabaseContent::nothing
                                                                 : DatabaseContent::unreadable;
}

// Whether `meta` holds exactly one row of two integers: the versions a memory index records.
bool holds_index_metadata(sqlite::Connection& connection) {
    // Preparing fails when `meta` lacks either column, which is how another program's table of
    // that name is told apart.
    auto prepared = connection.prepare(kMetadata);
    if (!prepared) {
        return false;
    }
    sqlite::Statement& statement = prepared.value();
    auto first = statement.step();
    if (!first || !first.value() || statement.column_type(0) != SQLITE_INTEGER ||
        statement.column_type(1) != SQLITE_INTEGER) {
        return false;
    }
    // The second step has to succeed and find no row; a second row or an error both give false.
    auto second = statement.step();
    return second && !second.value();
}

}  // namespace

DatabaseContent identify_database(const std::string& absolute_path) {
    // With immutable=1 SQLite takes no locks and does not look for changes, so the file must not
    // be modified while this runs.
    auto opened = reading::ReadOnlyConnection::open(
        sqlite::file_uri(absolute_path, "mode=ro&immutable=1"),
        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
        {reading::Clock::now() + reading::kReadTimeLimit, {}});
    if (!opened) {
        return failed_read(opened.error());
    }
    sqlite::Connection& connection = opened.value().connection();
    auto tables = connection.prepare(kTables);
    if (!tables) {
        return failed_read(tables.error());
    }
    auto row = tables.value().step();
    if (!row) {
        return failed_read(row.error());
    }
    if (!row.value() || tables.value().column_int(0) == 0) {
        return DatabaseContent::nothing;
    }
    if (tables.value().column_int(1) == 0) {
        return DatabaseContent::foreign;
    }
    return holds_index_metadata(connection) ? DatabaseContent::memory_index
                                            : DatabaseContent::foreign;
}

}  // namespace tovra::memory::engine::publication::detail
