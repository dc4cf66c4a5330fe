#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/commonmark/detail/inline_content.hpp"
#include "platform/commonmark/types.hpp"

namespace tovra::platform::commonmark::detail {

// One cell of a table row: its content as pieces of the source (a backslash before an escaped
// pipe is left out), and the trimmed range it occupies.
struct TableCell {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t pieces_begin = 0;
    std::uint32_t pieces_end = 0;
};

// Splits the row text[start, end) at its unescaped pipes (a leading and a trailing pipe are
// dropped). A row that holds nothing but one pipe has no cells. Cell pieces are appended to
// `pieces`.
void split_table_row(std::string_view text, std::uint32_t start, std::uint32_t end,
                     std::vector<TableCell>& cells, std::vector<Piece>& pieces);

// Whether text[start, end) is a delimiter row (`| :--- | ---: |`, holding at least one pipe);
// its alignments, one per column, go to `alignments`.
bool parse_delimiter_row(std::string_view text, std::uint32_t start, std::uint32_t end,
                         std::vector<Alignment>& alignments);

}  // namespace tovra::platform::commonmark::detail
