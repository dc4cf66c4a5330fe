#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "facts/syntax/types.hpp"

namespace tovra::facts::facts {

// One node of a module as `enumerate_nodes` lists it: its kind name and its span, if any.
struct LocatedNode {
    std::string_view kind;  // a static text
    std::optional<syntax::NodeSpan> span;

    friend bool operator==(const LocatedNode&, const LocatedNode&) = default;
};

// One comment of a module: its text from the `#` to the end of its line without Python whitespace
// at either end, and where the `#` stands (1-based line, 0-based column counted in characters).
struct CommentRow {
    std::string text;
    std::uint32_t line = 1;
    std::uint32_t column = 0;

    friend bool operator==(const CommentRow&, const CommentRow&) = default;
};

}  // namespace tovra::facts::facts
