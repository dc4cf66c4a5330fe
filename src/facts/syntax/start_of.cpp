#include "facts/syntax/start_of.hpp"

#include <algorithm>

#include "facts/syntax/spans.hpp"

namespace tovra::facts::syntax {

// The start of `span`, without locating its end.
positions::LinePosition start_of(const ShapeNode& node, const positions::LineIndex& lines,
                                 std::string_view source) noexcept {
    const auto range = node_range(node);
    if (!range) {
        return {1, 0};
    }
    return lines.locate(std::min<std::uint64_t>(range->start, source.size()));
}

positions::LinePosition start_of(const ShapeNode& node, const positions::LineLocator& lines,
                                 std::string_view source) noexcept {
    const auto range = node_range(node);
    if (!range) {
        return {1, 0};
    }
    return lines.locate(std::min<std::uint64_t>(range->start, source.size()));
}

}  // namespace tovra::facts::syntax
