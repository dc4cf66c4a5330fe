#pragma once

#include <cstdint>
#include <span>

#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/batch_document.hpp"
#include "memory/engine/publication/detail/document_identities.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine::publication::detail {

// The most tag rows one statement writes (10 parameters each).
// Larger statements write a row no cheaper (within 1%) and take five times longer to prepare,
// which a build of a small memory would feel.
inline constexpr std::size_t kTagsPerStatement = 100;

// Writes one row per tag of the batch's parsed documents, documents in batch order and tags in
// tag order, each with the section that holds its start, in multi-row statements of up to 100
// rows. A statement never spans two batches. With `written`, each row's document is checked
// against it. Returns the number of rows.
Result<std::uint64_t> insert_tags(platform::sqlite::Connection& connection,
                                  std::span<const BatchDocument> batch,
                                  const DocumentIdentities* written = nullptr);

// Prepares the statements `insert_tags` uses into the connection's cache.
Result<void> prepare_tag_rows(platform::sqlite::Connection& connection);

}  // namespace tovra::memory::engine::publication::detail
