#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "memory/engine/errors.hpp"
#include "memory/engine/reading/read_only_connection.hpp"
#include "memory/engine/synchronization/detail/source_facts.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine::synchronization::detail {

// What an existing index file says about the sources it was built from.
struct StoredIndex {
    std::vector<SourceFact> documents;    // by identity, then path
    std::vector<SourceFact> skill_files;  // by skill identity, bundle path, then path
    std::uint64_t documents_count = 0;
    std::uint64_t sections_count = 0;
    std::uint64_t links_count = 0;
    bool valid = false;  // current versions, and every public relation compiles
};

// Reads the index at `database_path` read-only. Nothing when there is no regular file there or
// its facts or row counts cannot be read; an index whose versions or relations are off is
// returned as not valid. Fails only when the control's interruption check ended the reading
// (with SQLite's "interrupted"), and never writes.
Result<std::optional<StoredIndex>> inspect(const std::string& database_path,
                                           const reading::ReadControl& control);

// The facts of the stored documents and skill files; a missing table or a value that is not
// text is an error.
platform::sqlite::Result<std::vector<SourceFact>> read_documents(
    platform::sqlite::Connection& connection);
platform::sqlite::Result<std::vector<SourceFact>> read_skill_files(
    platform::sqlite::Connection& connection);

// The row count of one of the index's tables.
platform::sqlite::Result<std::int64_t> count(platform::sqlite::Connection& connection,
                                             std::string_view table);

}  // namespace tovra::memory::engine::synchronization::detail
