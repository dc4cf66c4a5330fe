/*
 * Reads back what an existing index file says about its sources, so that it can be compared with
 * the current ones. inspect() locates and opens the file, then read_stored_index() collects the
 * facts, the row counts and a validity flag over that one connection. SQLite errors travel as
 * results through the helpers and end there as an empty optional. Only an interruption leaves
 * inspect() as an error of its own.
 */
#include "memory/engine/synchronization/detail/stored_index.hpp"

#include <sqlite3.h>

#include <array>
#include <span>
#include <string_view>

#include "memory/engine/reading/index_access.hpp"
#include "memory/engine/schema/memory_schema.hpp"

namespace tovra::memory::engine::synchronization::detail {
namespace {

namespace sqlite = platform::sqlite;

constexpr std::string_view kDocumentsSql =
    "SELECT identity, repository_relative_path, content_sha256 FROM documents "
    "ORDER BY identity, repository_relative_path";
// Two rows may share skill and bundle path, as only the repository path is unique. The last sort
// column then settles which comes last, and classify() keeps that one.
constexpr std::string_view kSkillFilesSql =
    "SELECT skill_identity, bundle_relative_path, repository_relative_path, content_sha256 "
    "FROM skill_files ORDER BY skill_identity, bundle_relative_path, repository_relative_path";
constexpr std::string_view kVersionsSql =
    "SELECT schema_version, parser_contract_version FROM meta";

platform::result::Failure<sqlite::Error> not_readable(const char* reason) {
    return sqlite::failure(sqlite::Error{SQLITE_MISMATCH, reason});
}

// The text columns of the current row, or an error when one is not text.
template <std::size_t N>
sqlite::Result<std::array<std::string, N>> text_columns(const sqlite::Statement& statement) {
    std::array<std::string, N> texts;
    for (std::size_t column = 0; column < N; ++column) {
        // The type is tested before the read because SQLite converts other values when asked for
        // text. One NULL or BLOB fails the whole read instead of passing as a fact.
        if (statement.column_type(static_cast<int>(column)) != SQLITE_TEXT) {
            return not_readable("a stored source fact is not text");
        }
        texts[column] = statement.column_text(static_cast<int>(column));
    }
    return texts;
}

// Runs a statement of N text columns and makes one fact of each row.
template <std::size_t N, class MakeFact>
sqlite::Result<std::vector<SourceFact>> read_facts(sqlite::Connection& connection,
                                                   std::string_view sql, MakeFact make_fact) {
    auto prepared = connection.prepare(sql);
    if (!prepared) {
        return sqlite::failure(std::move(prepared).error());
    }
    std::vector<SourceFact> facts;
    for (;;) {
        auto stepped = prepared.value().step();
        if (!stepped) {
            return sqlite::failure(std::move(stepped).error());
        }
        // A step without a row means the statement is finished, so an empty table gives an empty
        // list, not an error.
        if (!stepped.value()) {
            return facts;
        }
        auto row = text_columns<N>(prepared.value());
        if (!row) {
            return sqlite::failure(std::move(row).error());
        }
        facts.push_back(make_fact(std::move(row).value()));
    }
}

// Whether the `meta` row holds the versions this build writes.
bool current_versions(sqlite::Connection& connection) {
    auto prepared = connection.prepare(kVersionsSql);
    if (!prepared) {
        return false;
    }
    auto& statement = prepared.value();
    const auto stepped = statement.step();
    // An empty `meta` table counts as not current, just like an error or a value that is not an
    // integer.
    if (!stepped || !stepped.value() || statement.column_type(0) != SQLITE_INTEGER ||
        statement.column_type(1) != SQLITE_INTEGER) {
        return false;
    }
    return statement.column_int(0) == schema::kSchemaVersion &&
           statement.column_int(1) == schema::kParserContractVersion;
}

// Whether every public relation still compiles against the file (the statements are never run).
bool relations_compile(sqlite::Connection& connection) {
    constexpr std::string_view kPrefix = "memory.";
    for (const MemorySchemaRelation& relation : schema::relation_descriptions()) {
        std::string_view name = relation.name;
        // The prefix is cut off by length without comparing it, so every described name has to
        // begin with it: "memory.documents" becomes "documents".
        name.remove_prefix(kPrefix.size());
        // Preparing is enough to make SQLite resolve the tables and columns behind a view, so a
        // view whose source column is gone fails here without reading a row.
        if (!connection.prepare("SELECT * FROM " + std::string(name) + " LIMIT 0")) {
            return false;
        }
    }
    return true;
}

std::optional<StoredIndex> read_stored_index(sqlite::Connection& connection) {
    // Other versions do not stop the read: the facts and counts are still returned, with `valid`
    // false. Only a failed read of the facts or counts gives an empty optional.
    const bool versions = current_versions(connection);
    StoredIndex stored;
    auto documents = read_documents(connection);
    auto skill_files = read_skill_files(connection);
    auto documents_count = count(connection, "documents");
    auto sections_count = count(connection, "sections");
    auto links_count = count(connection, "links");
    if (!documents || !skill_files || !documents_count || !sections_count || !links_count) {
        return std::nullopt;
    }
    stored.documents = std::move(documents).value();
    stored.skill_files = std::move(skill_files).value();
    // The casts of the three counts cannot wrap, since count() turns negative values into errors.
    stored.documents_count = static_cast<std::uint64_t>(documents_count.value());
    stored.sections_count = static_cast<std::uint64_t>(sections_count.value());
    stored.links_count = static_cast<std::uint64_t>(links_count.value());
    stored.valid = relations_compile(connection) && versions;
    return stored;
}

}  // namespace

sqlite::Result<std::vector<SourceFact>> read_documents(sqlite::Connection& connection) {
    return read_facts<3>(connection, kDocumentsSql, [](std::array<std::string, 3> row) {
        // The first column is copied twice, as key and as identity, so it must not be moved from.
        return SourceFact{row[0], row[0], std::move(row[1]), std::move(row[2])};
    });
}

sqlite::Result<std::vector<SourceFact>> read_skill_files(sqlite::Connection& connection) {
    return read_facts<4>(connection, kSkillFilesSql, [](std::array<std::string, 4> row) {
        // Braced initialisers run from left to right, so the key is built from row[0] before
        // row[0] is moved into the identity.
        return SourceFact{skill_file_key(row[0], row[1]), std::move(row[0]), std::move(row[2]),
                          std::move(row[3])};
    });
}

// The name is put into the SQL text because SQLite cannot bind a table name as a parameter, so it
// has to be a plain identifier such as "documents".
sqlite::Result<std::int64_t> count(sqlite::Connection& connection, std::string_view table) {
    auto prepared = connection.prepare("SELECT count(*) FROM " + std::string(table));
    if (!prepared) {
        return sqlite::failure(std::move(prepared).error());
    }
    auto stepped = prepared.value().step();
    if (!stepped) {
        return sqlite::failure(std::move(stepped).error());
    }
    if (!stepped.value() || prepared.value().column_type(0) != SQLITE_INTEGER ||
        prepared.value().column_int(0) < 0) {
        return not_readable("a row count is not a non-negative integer");
    }
    return prepared.value().column_int(0);
}

// Has three outcomes: an empty optional when the index cannot be located, opened or read, an error
// when the read was interrupted, and otherwise the stored index, whose `valid` the caller still
// has to look at.
Result<std::optional<StoredIndex>> inspect(const std::string& database_path,
                                           const reading::ReadControl& control) {
    constexpr std::string_view kOperation = "inspect memory index";
    auto access = reading::IndexAccess::locate(database_path);
    if (!access) {
        return std::optional<StoredIndex>();
    }
    // Kept outside the lambda because its empty optional cannot tell an interrupted read from an
    // unreadable file. Once set it stays set, even if the lambda were to run again.
    bool interrupted = false;
    auto stored = reading::read_index(access.value(), [&](const std::string& uri) {
        auto opened = reading::open_index(uri, kOperation, control);
        if (!opened) {
            return std::optional<StoredIndex>();
        }
        auto read = read_stored_index(opened.value().connection());
        // Asked before the connection is closed, while the opened index is still in use.
        interrupted = interrupted || opened.value().interrupted();
        (void)opened.value().connection().close();
        return read;
    });
    // Checked before `stored` is returned, so an interruption wins over whatever was read, and a
    // half-finished read is not taken for an unusable index.
    if (interrupted) {
        return failure(
            MemoryIndexError::sqlite(kOperation, sqlite::Error{SQLITE_INTERRUPT, "interrupted"}));
    }
    return stored;
}

}  // namespace tovra::memory::engine::synchronization::detail
