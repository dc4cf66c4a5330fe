#include "facts/syntax/main/start_of.hpp"

#include "facts/syntax/detail/spans.hpp"

namespace tovra::facts::syntax::main {

positions::LinePosition start_of(const ShapeNode& node, const positions::LineIndex& lines,
                                 std::string_view source) noexcept {
    const auto located = detail::span(node, lines, source);
    if (!located) {
        return {1, 0};
    }
    return {located->start_line, located->start_column};
}

}  // namespace tovra::facts::syntax::main
