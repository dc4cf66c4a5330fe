#pragma once

#include <cstdint>
#include <span>

#include "memory/corpus/models.hpp"
#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/document_identities.hpp"
#include "memory/graph/models.hpp"
#include "memory/graph/packed_links.hpp"
#include "platform/sqlite/connection.hpp"
#include "platform/sqlite/statement.hpp"

namespace tovra::memory::engine::publication::detail {

// The most link rows one statement writes (19 parameters each).
// Larger statements write a row no cheaper (within 1%) and take five times longer to prepare,
// which a build of a small memory would feel.
inline constexpr std::size_t kLinksPerStatement = 100;

// One link row as it is written: the link with its section, its document's identity and its
// outcome, and whether the documents it refers to are all among the written ones (when that is
// checked).
struct LinkRow {
    std::string_view identity;
    graph::LinkView link;
    graph::ResolutionStatus status = graph::ResolutionStatus::unresolved;
    std::optional<std::string_view> resolved_identity;
    std::optional<std::uint64_t> resolved_section;
    bool refers_to_written = true;
};

// The `links` table for `MultiRowInsert`.
struct LinkRowTable {
    using Row = LinkRow;
    static constexpr std::string_view kTable = "links";
    // Every link row is explicit: the column is the literal 1, not a parameter.
    static constexpr std::string_view kRow =
        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?)";
    static constexpr int kColumns = 19;
    static constexpr std::size_t kRowsPerStatement = kLinksPerStatement;
    static constexpr std::string_view kPrepare = "prepare link insertion";
    static constexpr std::string_view kExecute = "insert link";
    static void bind(platform::sqlite::Statement& statement, int first, const LinkRow& row);
    static bool refers_to(const LinkRow& row, const DocumentIdentities&) {
        return row.refers_to_written;
    }
};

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

}  // namespace tovra::memory::engine::publication::detail
