#pragma once

#include <cstdint>
#include <span>

#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/batch_document.hpp"
#include "platform/sqlite/connection.hpp"

namespace tovra::memory::engine::publication::detail {

// The most list-item rows one statement writes (18 parameters each). Preparing a statement of
// 1,000 rows took as long as writing 7,000 rows, for each part connection; past 100 rows a
// statement saves almost nothing more a row.
inline constexpr std::size_t kListItemsPerStatement = 100;

// One buffered list-item row: the item and the key of its document.
struct ListItemRow {
    std::uint64_t document_key = 0;
    const markdown::MarkdownListItem* item = nullptr;
};

struct ListItemCounts {
    std::uint64_t rows = 0;
    std::uint64_t statements = 0;
};

// Writes every list item of the batch's parsed documents, documents in batch order and items in
// item order, in multi-row statements of up to 100 rows. A statement never spans two batches.
Result<ListItemCounts> insert_list_items(platform::sqlite::Connection& connection,
                                         std::span<const BatchDocument> batch);

// Prepares the statements `insert_list_items` uses into the connection's cache.
Result<void> prepare_list_item_rows(platform::sqlite::Connection& connection);

}  // namespace tovra::memory::engine::publication::detail
