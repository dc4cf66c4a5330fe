#pragma once

#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "facts/families/control_flow/models.hpp"
#include "facts/positions/line_locator.hpp"
#include "facts/positions/models.hpp"
#include "facts/syntax/types.hpp"
#include "platform/python_syntax/tree.hpp"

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

using DecoratorLists = std::unique_ptr<std::deque<std::vector<std::string>>>;

// The decorator names of a function with rows, kept in `lists` (when it has decorators) for its
// rows to view.
std::span<const std::string> kept_decorator_names(
    const platform::python_syntax::FunctionDef& function, DecoratorLists& lists);

// The group a complex comprehension's row comes in: list comprehensions (0), then set (1), then
// dict comprehensions (2), then generators (3: expressions and arguments), each group breadth
// first.
int comprehension_group(const syntax::ShapeNode& node);

}  // namespace tovra::facts::families::control_flow::detail
