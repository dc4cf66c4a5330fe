#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tovra::facts::families::comment {

// One comment of a module: its text from the `#` to the end of its line without Python whitespace
// at either end, and where the `#` stands (1-based line, 0-based column counted in characters).
// The text is a view into the source of the parse, which the program keeps alive with its rows.
struct CommentRow {
    std::string_view text;
    std::uint32_t line = 1;
    std::uint32_t column = 0;

    friend bool operator==(const CommentRow&, const CommentRow&) = default;
};

// The comment family of a module, in token order.
using CommentRows = std::vector<CommentRow>;

}  // namespace tovra::facts::families::comment
