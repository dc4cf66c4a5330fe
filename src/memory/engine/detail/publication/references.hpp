#pragma once

#include <cstdint>
#include <span>

#include "memory/corpus/models.hpp"
#include "memory/engine/errors.hpp"
#include "memory/graph/models.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine::detail::publication::references {

// Writes one `links` row per authored link of every document with parsed content, documents in
// corpus order and links in link order, each with its resolution: the first resolved link of the
// graph with the same document identity and link ordinal. A link the graph does not know fails
// with `MissingGraphLink`. Returns the number of rows.
Result<std::uint64_t> insert_links(platform::sqlite::Connection& connection,
                                   std::span<const corpus::CorpusDocument> documents,
                                   std::span<const graph::ResolvedLink> links);

}  // namespace tovra::memory::engine::detail::publication::references
