#include "facts/syntax/start_of.hpp"

#include <algorithm>

#include "facts/syntax/spans.hpp"

namespace tovra::facts::syntax {

namespace {

// The start of the node's span, without locating its end; `Lines` is anything that locates an
// offset (the line index, or a locator over it).
template <typename Lines>
positions::LinePosition node_start_located_by(const ShapeNode& node, const Lines& lines,
                                              std::string_view source) noexcept {
    const auto range = node_range(node);
    if (!range) {
        return {1, 0};
    }
    return lines.locate(std::min<std::uint64_t>(range->start, source.size()));
}

}  // namespace

positions::LinePosition start_of(const ShapeNode& node, const positions::LineIndex& lines,
                                 std::string_view source) noexcept {
    return node_start_located_by(node, lines, source);
}

positions::LinePosition start_of(const ShapeNode& node, const positions::LineLocator& lines,
                                 std::string_view source) noexcept {
    return node_start_located_by(node, lines, source);
}

}  // namespace tovra::facts::syntax
