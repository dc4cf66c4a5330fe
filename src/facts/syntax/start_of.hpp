#pragma once

#include <string_view>

#include "facts/positions/line_locator.hpp"
#include "facts/positions/models.hpp"
#include "facts/syntax/types.hpp"

namespace tovra::facts::syntax {

// Where a node starts: the start of its span, or line 1, column 0 for a node without one.
positions::LinePosition start_of(const ShapeNode& node, const positions::LineIndex& lines,
                                 std::string_view source) noexcept;
positions::LinePosition start_of(const ShapeNode& node, const positions::LineLocator& lines,
                                 std::string_view source) noexcept;

}  // namespace tovra::facts::syntax
