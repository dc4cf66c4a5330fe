/*
 * Gives a node its place as Python's `ast` would, first as a byte range and then as lines and
 * columns. `node_range` picks the range by shape kind, correcting it where the parser's range
 * differs from Python's. Both `span` overloads go through `located_span`, which clamps that range
 * to the source and has the line index or locator turn the two offsets into positions.
 */
#include "facts/syntax/spans.hpp"

#include <algorithm>

namespace tovra::facts::syntax {
namespace {

namespace ps = platform::python_syntax;

// For `@d`, a newline and `def f(): pass`, the start is 3, the offset of `def`, not 0.
ps::ByteRange statement_range(const ps::Statement& statement) noexcept {
    // A decorated definition starts at its `def`, `async` or `class` keyword, as in Python.
    if (const auto* function = statement.as<ps::FunctionDef>()) {
        return {function->keyword_start, statement.range.end};
    }
    if (const auto* definition = statement.as<ps::ClassDef>()) {
        return {definition->keyword_start, statement.range.end};
    }
    return statement.range;
}

}  // namespace

std::optional<ps::ByteRange> node_range(const ShapeNode& node) noexcept {
    switch (node.kind()) {
        case ShapeKind::module:
        case ShapeKind::arguments:
        case ShapeKind::empty_arguments:
        case ShapeKind::comprehension:
        case ShapeKind::match_case:
        case ShapeKind::with_item:
            return std::nullopt;
        case ShapeKind::statement:
            return statement_range(node.statement());
        case ShapeKind::elif_clause: {
            // From `elif` to the end of the whole chain, the `else` included.
            const auto clauses = node.elif_clauses();
            // `front` and `back` need a non-empty list, so an `elif` node must be made from at
            // least one clause.
            return ps::ByteRange{clauses.front()->range.start, clauses.back()->range.end};
        }
        case ShapeKind::expression:
            return node.expression().range;
        // These two kinds carry their range in the node itself. In `f(x for x in y)` the generator
        // argument holds 1 to 15, both parentheses included.
        case ShapeKind::generator_argument:
        case ShapeKind::literal_run:
            return node.held_range();
        case ShapeKind::arg:
            return node.arg().range;
        case ShapeKind::keyword:
            return node.keyword().range;
        case ShapeKind::except_handler:
            return node.except_handler().range;
        case ShapeKind::alias:
            return node.alias().range;
        case ShapeKind::pattern:
            return node.pattern().range;
        case ShapeKind::type_parameter:
            return node.type_parameter().range;
        case ShapeKind::formatted_value:
            return node.formatted_value().range;
        case ShapeKind::format_spec: {
            // Python starts a format spec at its `:`.
            const ps::ByteRange range = node.format_spec().range;
            // In `f"{x:>4}"` the spec text starts at 5 and the result at 4. A start of 0 stays 0,
            // since there is no byte before it.
            return ps::ByteRange{range.start == 0 ? 0 : range.start - 1, range.end};
        }
    }
    return std::nullopt;
}

namespace {

// `Lines` needs only a `locate` that takes an offset, which lets one body serve both overloads.
template <class Lines>
std::optional<NodeSpan> located_span(const ShapeNode& node, const Lines& lines,
                                     std::string_view source) noexcept {
    const auto range = node_range(node);
    if (!range) {
        return std::nullopt;
    }
    const std::uint64_t length = source.size();
    const std::uint64_t start = std::min<std::uint64_t>(range->start, length);
    // Clamping keeps both offsets within the source and the end no earlier than the start. With 10
    // bytes of source, a range of 8 to 20 becomes 8 to 10, and 12 to 11 becomes 10 to 10.
    const std::uint64_t end = std::max(start, std::min<std::uint64_t>(range->end, length));
    const positions::LinePosition first = lines.locate(start);
    const positions::LinePosition last = lines.locate(end);
    return NodeSpan{first.line, first.column, last.line, last.column};
}

}  // namespace

std::optional<NodeSpan> span(const ShapeNode& node, const positions::LineIndex& lines,
                             std::string_view source) noexcept {
    return located_span(node, lines, source);
}

std::optional<NodeSpan> span(const ShapeNode& node, const positions::LineLocator& lines,
                             std::string_view source) noexcept {
    return located_span(node, lines, source);
}

}  // namespace tovra::facts::syntax
