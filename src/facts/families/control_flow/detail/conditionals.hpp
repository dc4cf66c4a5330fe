#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "facts/families/control_flow/models.hpp"
#include "facts/positions/line_locator.hpp"
#include "facts/positions/models.hpp"
#include "facts/syntax/types.hpp"

namespace tovra::facts::families::control_flow::detail {

// The range of a node located as syntax::span locates it, with its byte offsets; the default
// range for a node without one.
positions::SourceRangeRow placed_range(const syntax::ShapeNode& node,
                                       const positions::LineLocator& lines,
                                       std::string_view source) noexcept;

// The row of one conditional of a function: its name and decorator names as views, and the node
// located by its own byte range.
FunctionConditionalRow conditional_row(std::string_view function_name,
                                       std::span<const std::string> decorator_names,
                                       const syntax::ShapeNode& node,
                                       const positions::LineLocator& lines,
                                       std::string_view source);

// The rows of one conditional of a function: a comprehension clause gives one per condition.
void add_conditional_rows(std::vector<FunctionConditionalRow>& rows, std::string_view function_name,
                          std::span<const std::string> decorator_names,
                          const syntax::ShapeNode& node, const positions::LineLocator& lines,
                          std::string_view source);

}  // namespace tovra::facts::families::control_flow::detail
