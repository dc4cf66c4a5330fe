/*
 * Fills the `skill_files` table one row at a time through a single cached statement, setting all
 * eleven parameters anew for each file. It stops at the first error and leaves the rows already
 * written to the caller's rollback.
 */
#include "memory/engine/publication/detail/skill_file_rows.hpp"

#include <string>

#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/row_values.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

// Parameters follow the table's column order, as no columns are named.
constexpr std::string_view kInsertSkillFile =
    "INSERT INTO skill_files VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";

}  // namespace

Result<std::uint64_t> insert_skill_files(platform::sqlite::Connection& connection,
                                         std::span<const source::DiscoveredSkillFile> skill_files,
                                         const DocumentIdentities* written) {
    auto prepared = connection.cached(kInsertSkillFile);
    if (!prepared) {
        return sqlite_failure("prepare skill file insertion", std::move(prepared).error());
    }
    platform::sqlite::Statement& statement = *prepared.value();
    for (const source::DiscoveredSkillFile& file : skill_files) {
        // Kept in a local so that the converted text lives until `execute` has run.
        const std::string filesystem_path = path_text(file.filesystem_path);
        statement.bind_text(1, file.skill_identity);
        statement.bind_text(2, file.repository_relative_path);
        statement.bind_text(3, filesystem_path);
        statement.bind_text(4, file.bundle_relative_path);
        statement.bind_text(5, file.content_sha256);
        statement.bind_unsigned(6, file.byte_size);
        statement.bind_int(7, time_nanoseconds(file.modified_at));
        // A missing change time becomes null; a 0 would read as the Unix epoch itself.
        if (file.changed_at) {
            statement.bind_int(8, time_nanoseconds(*file.changed_at));
        } else {
            statement.bind_null(8);
        }
        statement.bind_text(9, source::stored_text(file.git_tracking));
        // Columns 10 and 11 are always opposites: an archived file stores true and false, any
        // other false and true.
        statement.bind_flag(10, file.archived);
        statement.bind_flag(11, !file.archived);
        if (auto done = statement.execute(); !done) {
            return sqlite_failure("insert skill file", std::move(done).error());
        }
        // Follows the insert, so an insert error is reported ahead of a missing skill.
        if (auto checked =
                check_document_reference(written, file.skill_identity, "insert skill file");
            !checked) {
            return failure(std::move(checked).error());
        }
    }
    // Reached only when every row went in, so the input's size is the row count, 0 for no files.
    return static_cast<std::uint64_t>(skill_files.size());
}

}  // namespace tovra::memory::engine::publication::detail
