#include "memory/engine/publication/detail/list_item_rows.hpp"

#include <string>
#include <vector>

#include "memory/engine/errors.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using markdown::MarkdownListItem;
using platform::sqlite::Statement;

constexpr int kListItemColumns = 18;
constexpr std::string_view kListItemOperation = "insert list item batch";
constexpr std::string_view kListItemRowGroup =
    "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// "INSERT INTO _list_items VALUES (?, ...), (?, ...)" with one group per row.
std::string list_item_statement_text(std::size_t rows) {
    std::string text = "INSERT INTO _list_items VALUES ";
    text.reserve(text.size() + rows * (kListItemRowGroup.size() + 2));
    for (std::size_t i = 0; i < rows; ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += kListItemRowGroup;
    }
    return text;
}

std::optional<std::string_view> list_item_optional_text(std::string_view text) {
    return text.empty() ? std::nullopt : std::optional(text);
}

void bind_row(Statement& statement, int first, const ListItemRow& row) {
    const MarkdownListItem& item = *row.item;
    const auto at = [first](int column) { return first + column; };
    statement.bind_unsigned(at(0), row.document_key);
    statement.bind_unsigned(at(1), item.ordinal);
    statement.bind_unsigned_or_null(at(2), item.section_ordinal);
    statement.bind_unsigned_or_null(at(3), item.parent_ordinal);
    statement.bind_int(at(4), item.kind == markdown::ListKind::ordered ? 1 : 0);
    statement.bind_unsigned(at(5), item.nesting_depth);
    statement.bind_unsigned_or_null(at(6), item.ordered_number);
    statement.bind_unsigned(at(7), item.range.start_byte + item.raw_markdown.size());
    statement.bind_text(at(8), item.plain_text);
    statement.bind_unsigned(at(9), item.source_line);
    statement.bind_unsigned(at(10), item.range.start_byte);
    statement.bind_unsigned(at(11), item.range.end_byte);
    statement.bind_unsigned(at(12), item.range.start_line);
    statement.bind_unsigned(at(13), item.range.end_line);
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

Result<void> append_list_item_batch(platform::sqlite::Connection& connection,
                                    std::span<const ListItemRow> rows) {
    auto prepared = connection.cached(list_item_statement_text(rows.size()));
    if (!prepared) {
        return sqlite_failure(kListItemOperation, std::move(prepared).error());
    }
    Statement& statement = *prepared.value();
    if (auto counted =
            statement.expect_parameters(static_cast<int>(rows.size()) * kListItemColumns);
        !counted) {
        return sqlite_failure(kListItemOperation, std::move(counted).error());
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        bind_row(statement, static_cast<int>(i) * kListItemColumns + 1, rows[i]);
    }
    if (auto done = statement.execute(); !done) {
        return sqlite_failure(kListItemOperation, std::move(done).error());
    }
    return {};
}

Result<ListItemCounts> insert_list_items(platform::sqlite::Connection& connection,
                                         std::span<const BatchDocument> batch) {
    std::vector<ListItemRow> buffer;
    buffer.reserve(kListItemsPerStatement);
    ListItemCounts counts;
    const auto flush = [&]() -> Result<void> {
        if (auto done = append_list_item_batch(connection, buffer); !done) {
            return done;
        }
        counts.rows += buffer.size();
        ++counts.statements;
        buffer.clear();
        return {};
    };
    for (const BatchDocument& document : batch) {
        for (const auto& item : document.parsed->list_items) {
            buffer.push_back(ListItemRow{document.key, &item});
            if (buffer.size() == kListItemsPerStatement) {
                if (auto done = flush(); !done) {
                    return failure(std::move(done).error());
                }
            }
        }
    }
    if (!buffer.empty()) {
        if (auto done = flush(); !done) {
            return failure(std::move(done).error());
        }
    }
    return counts;
}

}  // namespace tovra::memory::engine::publication::detail
