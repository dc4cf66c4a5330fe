#include "memory/engine/publication/detail/multi_row_insert.hpp"

namespace tovra::memory::engine::publication::detail {

std::string multi_row_insert_text(std::string_view table, int columns, std::size_t rows) {
    std::string group = "(";
    for (int column = 0; column < columns; ++column) {
        group += column == 0 ? "?" : ", ?";
    }
    group += ")";
    std::string text = "INSERT INTO ";
    text.append(table).append(" VALUES ");
    text.reserve(text.size() + rows * (group.size() + 2));
    for (std::size_t i = 0; i < rows; ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += group;
    }
    return text;
}

}  // namespace tovra::memory::engine::publication::detail
