/*
 * Builds the SQL text of multi-row inserts. Equal arguments give equal text, which lets a
 * statement prepared ahead be found again in the connection's cache.
 */
#include "memory/engine/publication/detail/multi_row_insert.hpp"

namespace tovra::memory::engine::publication::detail {

std::string parameter_row(int columns) {
    std::string row = "(";
    for (int column = 0; column < columns; ++column) {
        row += column == 0 ? "?" : ", ?";
    }
    row += ")";
    return row;
}

std::string multi_row_insert_text(std::string_view table, std::string_view row, std::size_t rows) {
    std::string text = "INSERT INTO ";
    text.append(table).append(" VALUES ");
    // Two extra bytes a row leave room for the ", " between rows.
    text.reserve(text.size() + rows * (row.size() + 2));
    for (std::size_t i = 0; i < rows; ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += row;
    }
    return text;
}

}  // namespace tovra::memory::engine::publication::detail
