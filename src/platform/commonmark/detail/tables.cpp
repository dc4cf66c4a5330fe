/*
 * Splits table rows into cells and recognises delimiter rows, working on offsets into the text
 * without copying it. split_table_row() cuts at unescaped pipes and passes each span to
 * add_cell(), which trims it and appends its pieces to a list the cells share. A cell finds its
 * pieces there by index, so that list must keep its order while the cells are in use.
 */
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

// Only the byte just before a pipe decides whether it is escaped. The row_start test keeps a pipe
// that opens the row from being judged by a byte outside it.
bool is_separator(std::string_view text, std::uint32_t pos, std::uint32_t row_start) {
    return text[pos] == '|' && (pos == row_start || text[pos - 1] != '\\');
}

void add_cell(std::string_view text, std::uint32_t start, std::uint32_t end,
              std::vector<TableCell>& cells, std::vector<Piece>& pieces) {
    trim(text, start, end);
    TableCell cell{start, end, static_cast<std::uint32_t>(pieces.size()), 0};
    std::uint32_t piece_start = start;
    // For `a\|b` at offset 0 the pieces are [0, 1) and [2, 4): the second begins at the pipe, so
    // the backslash falls between them.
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
    // A blank row or a lone `|` ends here without cells, while `||` goes on and gives one empty
    // cell.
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

bool parse_delimiter_row(std::string_view text, std::uint32_t start, std::uint32_t end,
                         std::vector<Alignment>& alignments) {
    alignments.clear();
    trim(text, start, end);
    bool pipe = false;
    if (start < end && text[start] == '|') {
        pipe = true;
        ++start;
    }
    if (end > start && text[end - 1] == '|') {
        pipe = true;
        --end;
    }
    // Cells of `:?-+:?` between pipes, spaces and tabs around each.
    std::uint32_t i = start;
    while (true) {
        while (i < end && is_space_or_tab(text[i])) {
            ++i;
        }
        const bool left = i < end && text[i] == ':';
        i += left ? 1 : 0;
        const std::uint32_t dashes = i;
        while (i < end && text[i] == '-') {
            ++i;
        }
        // Each column needs a dash, so `|-||-|` is rejected at its empty middle column, with the
        // first column already in `alignments`.
        if (i == dashes) {
            return false;
        }
        const bool right = i < end && text[i] == ':';
        i += right ? 1 : 0;
        while (i < end && is_space_or_tab(text[i])) {
            ++i;
        }
        alignments.push_back(left && right ? Alignment::center
                             : left        ? Alignment::left
                             : right       ? Alignment::right
                                           : Alignment::none);
        // A bare `---` reads as one column but has no pipe, so it is refused; `|---` is accepted.
        if (i == end) {
            return pipe;
        }
        if (text[i] != '|') {
            return false;
        }
        pipe = true;
        ++i;
    }
}

}  // namespace tovra::platform::commonmark::detail
