#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "memory/corpus/models.hpp"
#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/document_identities.hpp"
#include "memory/graph/models.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine::publication::detail {

// The most link rows one statement writes (20 parameters each).
inline constexpr std::size_t kLinksPerStatement = 500;

// Writes one `links` row per authored link of every document with parsed content, documents in
// corpus order and links in link order, each with its outcome: the outcomes come in the same
// order (`LinkTable`). The rows go in multi-row statements of up to 500 rows. A link beyond the
// last outcome fails with `MissingGraphLink` (nothing of the unfinished statement is written).
// Returns the number of rows.
Result<std::uint64_t> insert_links(platform::sqlite::Connection& connection,
                                   std::span<const corpus::CorpusDocument> documents,
                                   std::span<const graph::LinkOutcome> outcomes);

// The same with the section of every link given beside its outcome (`append_link_sections` of
// each document with parsed content, in corpus order), for documents whose text and sections
// are gone; a link beyond the last section fails as one beyond the last outcome. With `written`,
// the references of the rows (the document and the resolved target) are checked against it.
Result<std::uint64_t> insert_links(platform::sqlite::Connection& connection,
                                   std::span<const corpus::CorpusDocument> documents,
                                   std::span<const graph::LinkOutcome> outcomes,
                                   std::span<const std::optional<std::uint64_t>> sections,
                                   const DocumentIdentities* written = nullptr);

// Appends the section that holds the start of each link of the document, in link order: the
// ordinal of the section, 0 for the preamble, nothing outside both.
void append_link_sections(const markdown::ParsedMarkdown& parsed,
                          std::vector<std::optional<std::uint64_t>>& sections);

}  // namespace tovra::memory::engine::publication::detail
