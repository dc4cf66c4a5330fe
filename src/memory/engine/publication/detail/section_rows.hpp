#pragma once

#include <cstdint>
#include <span>

#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/batch_document.hpp"
#include "memory/engine/publication/detail/document_identities.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine::publication::detail {

// Writes the section rows of the batch's parsed documents, in batch order: the preamble row
// (ordinal 0) when the preamble is not blank, then one row per authored section. With `written`,
// each row's document is checked against it. Returns the number of rows written.
Result<std::uint64_t> insert_sections(platform::sqlite::Connection& connection,
                                      std::span<const BatchDocument> batch,
                                      const DocumentIdentities* written = nullptr);

}  // namespace tovra::memory::engine::publication::detail
