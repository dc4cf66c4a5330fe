/*
 * Fills the walks that fact families share, each through its own OnceSlot, so const callers on
 * several threads get one value.
 */
#include "facts/program/parsed_program.hpp"

namespace tovra::facts::program {

const syntax::NodesWithParents& ParsedProgram::module_nodes() const {
    return module_nodes_.get(
        [this] { return syntax::breadth_first_with_parents(parsed.module()); });
}

// The fill asks two other slots while this one is still filling; neither may ever ask for this
// one, or the thread would wait on itself.
const std::shared_ptr<const common::EnclosingDefinitions>& ParsedProgram::enclosing_definitions()
    const {
    return enclosing_definitions_.get([this] {
        return std::make_shared<const common::EnclosingDefinitions>(module_nodes(), line_locator(),
                                                                    parsed.source());
    });
}

const positions::LineLocator& ParsedProgram::line_locator() const {
    return line_locator_.get([this] { return positions::LineLocator(lines); });
}

}  // namespace tovra::facts::program
