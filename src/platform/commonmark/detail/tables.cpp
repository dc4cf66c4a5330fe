#include "platform/commonmark/detail/tables.hpp"

#include "platform/commonmark/detail/characters.hpp"

namespace tovra::platform::commonmark::detail {

namespace {

void trim(std::string_view text, std::uint32_t& start, std::uint32_t& end) {
    while (start < end && is_space_or_tab(text[start])) {
        ++start;
    }
    while (end > start && is_space_or_tab(text[end - 1])) {
        --end;
    }
}

bool is_separator(std::string_view text, std::uint32_t pos, std::uint32_t row_start) {
    return text[pos] == '|' && (pos == row_start || text[pos - 1] != '\\');
}

void add_cell(std::string_view text, std::uint32_t start, std::uint32_t end,
              std::vector<TableCell>& cells, std::vector<Piece>& pieces) {
    trim(text, start, end);
    TableCell cell{start, end, static_cast<std::uint32_t>(pieces.size()), 0};
    std::uint32_t piece_start = start;
    for (std::uint32_t i = start; i + 1 < end; ++i) {
        if (text[i] == '\\' && text[i + 1] == '|') {
            pieces.push_back({piece_start, i});
            piece_start = i + 1;
        }
    }
    pieces.push_back({piece_start, end});
    cell.pieces_end = static_cast<std::uint32_t>(pieces.size());
    cells.push_back(cell);
}

}  // namespace

void split_table_row(std::string_view text, std::uint32_t start, std::uint32_t end,
                     std::vector<TableCell>& cells, std::vector<Piece>& pieces) {
    cells.clear();
    trim(text, start, end);
    const std::uint32_t row_start = start;
    if (start < end && text[start] == '|') {
        ++start;
    }
    if (start == end) {
        return;
    }
    if (end > start && is_separator(text, end - 1, row_start)) {
        --end;
    }
    std::uint32_t cell_start = start;
    for (std::uint32_t i = start; i < end; ++i) {
        if (is_separator(text, i, row_start)) {
            add_cell(text, cell_start, i, cells, pieces);
            cell_start = i + 1;
        }
    }
    add_cell(text, cell_start, end, cells, pieces);
}

std::optional<std::vector<Alignment>> parse_delimiter_row(std::string_view text,
                                                          std::uint32_t start, std::uint32_t end) {
    if (text.substr(start, end - start).find('|') == std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<TableCell> cells;
    std::vector<Piece> pieces;
    split_table_row(text, start, end, cells, pieces);
    if (cells.empty()) {
        return std::nullopt;
    }
    std::vector<Alignment> alignments;
    alignments.reserve(cells.size());
    for (const TableCell& cell : cells) {
        std::uint32_t i = cell.start;
        const bool left = i < cell.end && text[i] == ':';
        if (left) {
            ++i;
        }
        const std::uint32_t dashes = i;
        while (i < cell.end && text[i] == '-') {
            ++i;
        }
        if (i == dashes) {
            return std::nullopt;
        }
        const bool right = i < cell.end && text[i] == ':';
        if (right) {
            ++i;
        }
        if (i != cell.end) {
            return std::nullopt;
        }
        alignments.push_back(left && right ? Alignment::center
                             : left        ? Alignment::left
                             : right       ? Alignment::right
                                           : Alignment::none);
    }
    return alignments;
}

}  // namespace tovra::platform::commonmark::detail
