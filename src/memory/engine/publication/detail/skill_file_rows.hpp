#pragma once

#include <cstdint>
#include <span>

#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/document_identities.hpp"
#include "memory/source/models.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine::publication::detail {

// Writes one `skill_files` row per support file, in the given order. With `written`, each row's
// skill is checked against it. Returns the number of rows.
Result<std::uint64_t> insert_skill_files(platform::sqlite::Connection& connection,
                                         std::span<const source::DiscoveredSkillFile> skill_files,
                                         const DocumentIdentities* written = nullptr);

}  // namespace tovra::memory::engine::publication::detail
