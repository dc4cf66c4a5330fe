#pragma once

#include <optional>
#include <string_view>

#include "facts/positions/line_locator.hpp"
#include "facts/positions/models.hpp"
#include "facts/syntax/types.hpp"

namespace tovra::facts::syntax {

// The byte range that places a node as Python's `ast` places it, or none for the nodes Python
// gives no position (module, arguments, comprehension, match_case, withitem).
std::optional<python_syntax::ByteRange> node_range(const ShapeNode& node) noexcept;

// The position of a node: its range located in the source, or none.
std::optional<NodeSpan> span(const ShapeNode& node, const positions::LineIndex& lines,
                             std::string_view source) noexcept;
// The same, located through a program's line locator.
std::optional<NodeSpan> span(const ShapeNode& node, const positions::LineLocator& lines,
                             std::string_view source) noexcept;

}  // namespace tovra::facts::syntax
