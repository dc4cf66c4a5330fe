#pragma once

#include <cstdint>
#include <span>

#include "memory/engine/errors.hpp"
#include "memory/markdown/models.hpp"
#include "memory/source/models.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine::publication::detail {

// One document of a batch as its `documents` row needs it.
struct DocumentRow {
    const source::DiscoveredDocument* document = nullptr;
    const markdown::ParsedMarkdown* parsed = nullptr;  // null when the document is invalid
    std::uint64_t key = 0;                             // its document key
    std::uint64_t diagnostic_count = 0;                // corpus diagnostics of its path
};

// Writes one `documents` row per document, then one `_document_keys` row per document, both in
// batch order.
Result<void> insert_documents(platform::sqlite::Connection& connection,
                              std::span<const DocumentRow> batch);

}  // namespace tovra::memory::engine::publication::detail
