#pragma once

#include <cstdint>
#include <span>

#include "memory/corpus/models.hpp"
#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/document_identities.hpp"
#include "memory/graph/models.hpp"
#include "memory/graph/packed_links.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine::publication::detail {

// The most link rows one statement writes (19 parameters each).
// Larger statements write a row no cheaper (within 1%) and take five times longer to prepare,
// which a build of a small memory would feel.
inline constexpr std::size_t kLinksPerStatement = 100;

// Writes one `links` row per authored link of every document with parsed content, documents in
// corpus order and links in link order, each with its outcome: the outcomes come in the same
// order (`LinkTable`). The rows go in multi-row statements of up to 100 rows. A link beyond the
// last outcome fails with `MissingGraphLink` (nothing of the unfinished statement is written).
// Returns the number of rows.
Result<std::uint64_t> insert_links(platform::sqlite::Connection& connection,
                                   std::span<const corpus::CorpusDocument> documents,
                                   std::span<const graph::LinkOutcome> outcomes);

// The same with the links of the documents packed (`PackedLinks`, one entry per document, each
// link with its section), for documents whose parsed content is gone. With `written`, the
// references of the rows (the document and the resolved target) are checked against it.
Result<std::uint64_t> insert_links(platform::sqlite::Connection& connection,
                                   std::span<const corpus::CorpusDocument> documents,
                                   const graph::PackedLinks& links,
                                   std::span<const graph::LinkOutcome> outcomes,
                                   const DocumentIdentities* written = nullptr);

// Prepares the statements `insert_links` uses into the connection's cache.
Result<void> prepare_link_rows(platform::sqlite::Connection& connection);

}  // namespace tovra::memory::engine::publication::detail
