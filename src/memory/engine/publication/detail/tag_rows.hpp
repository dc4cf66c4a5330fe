#pragma once

#include <cstdint>
#include <span>

#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/batch_document.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine::publication::detail {

// Writes one row per tag of the batch's parsed documents, documents in batch order and tags in
// tag order, each with the section that holds its start. Returns the number of rows.
Result<std::uint64_t> insert_tags(platform::sqlite::Connection& connection,
                                  std::span<const BatchDocument> batch);

}  // namespace tovra::memory::engine::publication::detail
