/*
 * Lists the nodes of a Python module with their kinds and positions. The source is parsed first
 * and a refusal is passed on unchanged; otherwise the tree is walked breadth first from the module
 * node, giving one entry per node in walk order.
 */
#include "facts/facts/main/enumerate_nodes.hpp"

#include "facts/parsing/main/parse_strict.hpp"
#include "facts/positions/models.hpp"
#include "facts/syntax/detail/breadth.hpp"
#include "facts/syntax/detail/nodes.hpp"
#include "facts/syntax/detail/spans.hpp"

namespace tovra::facts::facts::main {

platform::result::Result<std::vector<LocatedNode>, parsing::ParseFailure> enumerate_nodes(
    std::string_view source, std::uint8_t major, std::uint8_t minor) {
    auto parsed = parsing::main::parse_strict(source, major, minor);
    if (!parsed) {
        return platform::result::failure(std::move(parsed).error());
    }
    const auto& module = parsed.value();
    // Built from the module's own source, the same text each span below is computed against.
    const positions::LineIndex lines(module.source());
    std::vector<LocatedNode> located;
    for (const syntax::ShapeNode& node :
         syntax::detail::breadth_first_from(syntax::ShapeNode(module.module()))) {
        located.push_back(
            {syntax::detail::kind_name(node), syntax::detail::span(node, lines, module.source())});
    }
    return located;
}

}  // namespace tovra::facts::facts::main
