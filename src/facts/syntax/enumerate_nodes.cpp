/*
 * Parses a source and flattens the module into a breadth-first list of kind names and spans,
 * passing a parse failure straight back to the caller.
 */
#include "facts/syntax/enumerate_nodes.hpp"

#include "facts/parsing/parse_strict.hpp"
#include "facts/positions/models.hpp"
#include "facts/syntax/breadth.hpp"
#include "facts/syntax/nodes.hpp"
#include "facts/syntax/spans.hpp"

namespace tovra::facts::syntax {

platform::result::Result<std::vector<LocatedNode>, parsing::ParseFailure> enumerate_nodes(
    std::string_view source, std::uint8_t major, std::uint8_t minor) {
    auto parsed = parsing::parse_strict(source, major, minor);
    if (!parsed) {
        return platform::result::failure(std::move(parsed).error());
    }
    const auto& module = parsed.value();
    // Built from the module's own text, the same that span() gets below, so index and spans refer
    // to one string.
    const positions::LineIndex lines(module.source());
    std::vector<LocatedNode> located;
    for (const ShapeNode& node : breadth_first_from(ShapeNode(module.module()))) {
        located.push_back({kind_name(node), span(node, lines, module.source())});
    }
    return located;
}

}  // namespace tovra::facts::syntax
