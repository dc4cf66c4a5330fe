#include "facts/families/control_flow/detail/conditionals.hpp"

#include <algorithm>

#include "facts/syntax/spans.hpp"

namespace tovra::facts::families::control_flow::detail {

FunctionConditionalRow conditional_row(std::string_view function_name,
                                       std::span<const std::string> decorator_names,
                                       const syntax::ShapeNode& node,
                                       const positions::LineLocator& lines,
                                       std::string_view source) {
    FunctionConditionalRow row{function_name, decorator_names, {}};
    const auto range = syntax::node_range(node);
    const auto span = syntax::span(node, lines, source);
    if (range && span) {
        row.range = {span->start_line, span->start_column, range->start,
                     span->end_line,   span->end_column,   range->end};
    }
    return row;
}

void add_conditional_rows(std::vector<FunctionConditionalRow>& rows, std::string_view function_name,
                          std::span<const std::string> decorator_names,
                          const syntax::ShapeNode& node, const positions::LineLocator& lines,
                          std::string_view source) {
    if (node.kind() != syntax::ShapeKind::comprehension) {
        rows.push_back(conditional_row(function_name, decorator_names, node, lines, source));
        return;
    }
    for (const platform::python_syntax::Expression* condition : node.comprehension().ifs) {
        rows.push_back(conditional_row(function_name, decorator_names,
                                       syntax::ShapeNode(*condition), lines, source));
    }
}

void sort_positions(std::vector<positions::LinePosition>& positions) {
    std::ranges::sort(positions, [](const auto& a, const auto& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
}

}  // namespace tovra::facts::families::control_flow::detail
