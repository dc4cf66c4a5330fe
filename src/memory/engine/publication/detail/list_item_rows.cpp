/*
 * Turns the list items of parsed documents into table rows by describing the table to the generic
 * `MultiRowInsert` writer. `insert_list_items` hands that writer small rows that point at the
 * parsed items, and the writer calls `bind` later, when a buffer fills or at `finish`. The batch
 * must therefore stay unchanged in memory until the function returns. Preparing goes through the
 * same description, so it caches the statement texts the writer later looks up.
 */
#include "memory/engine/publication/detail/list_item_rows.hpp"

#include <optional>
#include <string_view>

#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/multi_row_insert.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using markdown::MarkdownListItem;
using platform::sqlite::Statement;

// An empty text becomes no value, so that its column gets NULL instead of an empty string. The
// result views the same characters as the argument.
std::optional<std::string_view> list_item_optional_text(std::string_view text) {
    return text.empty() ? std::nullopt : std::optional(text);
}

struct ListItemRowTable {
    using Row = ListItemRow;
    static constexpr std::string_view kTable = "_list_items";
    // Must equal the number of parameters `bind` sets: the writer multiplies it by the row count
    // to check the statement and to place each row.
    static constexpr int kColumns = 18;
    static constexpr std::size_t kRowsPerStatement = kListItemsPerStatement;
    static constexpr std::string_view kPrepare = "insert list item batch";
    static constexpr std::string_view kExecute = "insert list item batch";
    static void bind(Statement& statement, int first, const ListItemRow& row);
};

// With 18 columns, the second row of a statement gets `first` = 19 and so fills parameters 19 to
// 36.
void ListItemRowTable::bind(Statement& statement, int first, const ListItemRow& row) {
    const MarkdownListItem& item = *row.item;
    const auto at = [first](int column) { return first + column; };
    statement.bind_unsigned(at(0), row.document_key);
    statement.bind_unsigned(at(1), item.ordinal);
    statement.bind_unsigned_or_null(at(2), item.section_ordinal);
    statement.bind_unsigned_or_null(at(3), item.parent_ordinal);
    // The column holds the texts '1' and '0': bound as texts, SQLite need not turn a number into
    // a text (a conversion and an allocation) for every row.
    statement.bind_text(at(4), item.kind == markdown::ListKind::ordered ? "1" : "0");
    statement.bind_unsigned(at(5), item.nesting_depth);
    statement.bind_unsigned_or_null(at(6), item.ordered_number);
    // Start plus raw length: an item at byte 120 with 30 bytes of raw markdown gives 150. It is
    // worked out apart from `range.end_byte`, which has its own column.
    statement.bind_unsigned(at(7), item.range.start_byte + item.raw_markdown.size());
    statement.bind_text(at(8), item.plain_text);
    statement.bind_unsigned(at(9), item.source_line);
    statement.bind_unsigned(at(10), item.range.start_byte);
    statement.bind_unsigned(at(11), item.range.end_byte);
    statement.bind_unsigned(at(12), item.range.start_line);
    statement.bind_unsigned(at(13), item.range.end_line);
    // Both checkbox columns are bound on either branch, so neither depends on what an earlier use
    // of the cached statement left there.
    if (item.checkbox) {
        statement.bind_text(at(14), item.checkbox->checkbox_raw);
        statement.bind_text(at(15), markdown::text_of(item.checkbox->checkbox_state));
    } else {
        statement.bind_null(at(14));
        statement.bind_null(at(15));
    }
    statement.bind_text_or_null(at(16), item.leading_key);
    statement.bind_text_or_null(at(17),
                                list_item_optional_text(markdown::text_of(item.relationship_kind)));
}

}  // namespace

Result<void> prepare_list_item_rows(platform::sqlite::Connection& connection) {
    return MultiRowInsert<ListItemRowTable>::prepare(connection);
}

Result<ListItemCounts> insert_list_items(platform::sqlite::Connection& connection,
                                         std::span<const BatchDocument> batch) {
    MultiRowInsert<ListItemRowTable> writer(connection);
    for (const BatchDocument& document : batch) {
        // Taken by reference because the buffered row keeps the item's address beyond this
        // iteration.
        for (const auto& item : document.parsed->list_items) {
            if (auto added = writer.add(ListItemRow{document.key, &item}); !added) {
                return failure(std::move(added).error());
            }
        }
    }
    // Writes what is left below a full buffer; 250 items go as two statements of 100 and five of
    // 10. The counts are complete only after this.
    if (auto done = writer.finish(); !done) {
        return failure(std::move(done).error());
    }
    return ListItemCounts{writer.rows(), writer.statements()};
}

}  // namespace tovra::memory::engine::publication::detail
