/*
 * Reads the headline counts of an index in one pass over its documents plus a count of its
 * sections. The index is located first, then `read_index` supplies a URI to `read_counts`, which
 * opens it, runs the single statement and copies the columns into the result by position. The
 * column order of the SQL and the order in `fields` therefore have to stay the same.
 */
#include "memory/engine/querying/memory_overview.hpp"

#include <sqlite3.h>

#include <array>
#include <cstdint>

#include "memory/engine/errors.hpp"
#include "memory/engine/reading/index_access.hpp"

namespace tovra::memory::engine::querying {
namespace {

constexpr std::string_view kOperation = "read memory overview";

// One statement gives all the counts, so they describe the same state of the index. An active
// document of a kind not listed here appears only in the total, so the separate counts need not
// add up to it.
constexpr const char* kOverviewSql =
    "SELECT"
    " count(*) FILTER (WHERE archive_state = 'active' AND artifact_kind = 'task'"
    " AND lifecycle = 'not-started'),"
    " count(*) FILTER (WHERE archive_state = 'active' AND artifact_kind = 'task'"
    " AND lifecycle = 'in-progress'),"
    " count(*) FILTER (WHERE archive_state = 'active' AND artifact_kind = 'task'"
    " AND lifecycle = 'completed'),"
    " count(*) FILTER (WHERE archive_state = 'active' AND artifact_kind = 'task'"
    " AND lifecycle = 'cancelled'),"
    " count(*) FILTER (WHERE archive_state = 'active' AND artifact_kind = 'task'"
    " AND lifecycle = 'superseded'),"
    " count(*) FILTER (WHERE archive_state = 'active' AND artifact_kind = 'note'),"
    " count(*) FILTER (WHERE archive_state = 'active' AND artifact_kind = 'decision'),"
    " count(*) FILTER (WHERE archive_state = 'active' AND artifact_kind = 'skill'),"
    " count(*) FILTER (WHERE archive_state = 'archived' AND artifact_kind = 'task'),"
    " count(*) FILTER (WHERE archive_state = 'archived' AND artifact_kind <> 'task'),"
    " count(*),"
    " (SELECT count(*) FROM sections)"
    " FROM documents";

// Has to equal the number of columns in `kOverviewSql`, since `read_counts` reads one column for
// each field.
constexpr std::size_t kCounts = 12;

// The counts in field order.
std::array<std::uint64_t*, kCounts> fields(MemoryOverview& overview) {
    // Position decides meaning: column 0 goes to the first pointer and column 11 to the last.
    // Swapping two entries here without the SQL would exchange counts with no error. The pointers
    // are valid only while `overview` lives.
    return {&overview.active_not_started_tasks, &overview.active_in_progress_tasks,
            &overview.active_completed_tasks,   &overview.active_cancelled_tasks,
            &overview.active_superseded_tasks,  &overview.active_notes,
            &overview.active_decisions,         &overview.active_skills,
            &overview.archived_tasks,           &overview.archived_other_documents,
            &overview.total_documents,          &overview.total_sections};
}

// Reports an unexpected answer in the same form as a failure of SQLite itself, although the
// statement ran without an error.
platform::result::Failure<MemoryIndexError> unreadable(const char* reason) {
    return sqlite_failure(kOperation, platform::sqlite::Error{SQLITE_MISMATCH, reason});
}

// The counts of the index that the URI opens.
Result<MemoryOverview> read_counts(const std::string& uri, const reading::ReadControl& control) {
    auto opened = reading::open_index(uri, "open read-only memory overview", control);
    if (!opened) {
        return failure(std::move(opened).error());
    }
    auto prepared = opened.value().connection().prepare(kOverviewSql);
    if (!prepared) {
        return sqlite_failure(kOperation, std::move(prepared).error());
    }
    auto& statement = prepared.value();
    auto stepped = statement.step();
    if (!stepped) {
        return sqlite_failure(kOperation, std::move(stepped).error());
    }
    // An aggregate without GROUP BY gives one row even for empty tables, so an empty index yields
    // zeros and does not end here.
    if (!stepped.value()) {
        return unreadable("the overview statement returned no row");
    }
    MemoryOverview overview;
    int column = 0;
    for (std::uint64_t* field : fields(overview)) {
        // The type is checked first because SQLite would convert another type on reading, turning
        // a text such as 'x' into 0. Negative values are refused before the cast to unsigned,
        // which would make -1 the largest 64-bit number.
        if (statement.column_type(column) != SQLITE_INTEGER || statement.column_int(column) < 0) {
            return unreadable("an overview count is not a non-negative integer");
        }
        *field = static_cast<std::uint64_t>(statement.column_int(column));
        ++column;
    }
    return overview;
}

}  // namespace

Result<MemoryOverview> memory_overview(const std::string& database_path,
                                       const reading::ReadControl& control) {
    auto access = reading::IndexAccess::locate(database_path);
    if (!access) {
        return failure(std::move(access).error());
    }
    // `read_counts` starts from a fresh overview at each call, so nothing of an attempt that
    // failed halfway can reach the result.
    return reading::read_index(access.value(),
                               [&](const std::string& uri) { return read_counts(uri, control); });
}

Result<MemoryOverview> memory_overview(const std::string& database_path,
                                       const Interruption& interrupted) {
    return memory_overview(database_path, reading::read_control(interrupted));
}

}  // namespace tovra::memory::engine::querying
