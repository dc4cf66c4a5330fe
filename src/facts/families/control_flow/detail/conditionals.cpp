/*
 * Turns conditional nodes into rows that pair a located range with views of the function's name
 * and decorator names. add_conditional_rows spreads a comprehension clause over its conditions,
 * and each row takes its range from placed_range. The rows own no text: the list that
 * kept_decorator_names stores must live as long as they do.
 */
#include "facts/families/control_flow/detail/conditionals.hpp"

#include <algorithm>
#include <cstdint>

#include "facts/naming/names.hpp"
#include "facts/syntax/spans.hpp"

namespace tovra::facts::families::control_flow::detail {

positions::SourceRangeRow placed_range(const syntax::ShapeNode& node,
                                       const positions::LineLocator& lines,
                                       std::string_view source) noexcept {
    const auto range = syntax::node_range(node);
    if (!range) {
        return {};
    }
    // Located as syntax::span locates it: both ends clamped to the source, the end not before the
    // start.
    const std::uint64_t length = source.size();
    // For a source of 10 bytes, a range of 8 to 12 is located at 8 and 10, and a range of 12 to 5
    // at 10 and 10.
    const std::uint64_t start = std::min<std::uint64_t>(range->start, length);
    const std::uint64_t end = std::max(start, std::min<std::uint64_t>(range->end, length));
    const positions::LinePosition first = lines.locate(start);
    const positions::LinePosition last = lines.locate(end);
    // The offsets are the node's own, not the clamped ones, so they can lie past the end of the
    // source.
    return {first.line, first.column, range->start, last.line, last.column, range->end};
}

FunctionConditionalRow conditional_row(std::string_view function_name,
                                       std::span<const std::string> decorator_names,
                                       const syntax::ShapeNode& node,
                                       const positions::LineLocator& lines,
                                       std::string_view source) {
    return {function_name, decorator_names, placed_range(node, lines, source)};
}

void add_conditional_rows(std::vector<FunctionConditionalRow>& rows, std::string_view function_name,
                          std::span<const std::string> decorator_names,
                          const syntax::ShapeNode& node, const positions::LineLocator& lines,
                          std::string_view source) {
    if (node.kind() != syntax::ShapeKind::comprehension) {
        rows.push_back(conditional_row(function_name, decorator_names, node, lines, source));
        return;
    }
    // A clause without conditions adds no row.
    for (const platform::python_syntax::Expression* condition : node.comprehension().ifs) {
        rows.push_back(conditional_row(function_name, decorator_names,
                                       syntax::ShapeNode(*condition), lines, source));
    }
}

namespace {

std::vector<std::string> decorator_names(const platform::python_syntax::FunctionDef& function) {
    std::vector<std::string> names;
    names.reserve(function.decorators.size());
    for (const platform::python_syntax::Decorator* decorator : function.decorators) {
        names.push_back(naming::decorator_name(*decorator->expression));
    }
    return names;
}

}  // namespace

// Each call for a decorated function appends another list, so call it once per function and share
// the span among its rows. Appending to a deque leaves the earlier lists in place, which keeps the
// spans already handed out valid.
std::span<const std::string> kept_decorator_names(
    const platform::python_syntax::FunctionDef& function, DecoratorLists& lists) {
    if (function.decorators.empty()) {
        return {};
    }
    // Made at the first decorated function; without one, `lists` stays null.
    if (!lists) {
        lists = std::make_unique<std::deque<std::vector<std::string>>>();
    }
    return lists->emplace_back(decorator_names(function));
}

// Expects a generator argument or an expression node. The argument is ruled out first because the
// switch reads the node as an expression; an expression of any kind not listed falls into group 3.
int comprehension_group(const syntax::ShapeNode& node) {
    using platform::python_syntax::ExpressionKind;
    if (node.kind() == syntax::ShapeKind::generator_argument) {
        return 3;
    }
    switch (node.expression().kind) {
        case ExpressionKind::ListComp:
            return 0;
        case ExpressionKind::SetComp:
            return 1;
        case ExpressionKind::DictComp:
            return 2;
        default:
            return 3;
    }
}

}  // namespace tovra::facts::families::control_flow::detail
