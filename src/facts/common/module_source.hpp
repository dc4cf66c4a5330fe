#pragma once

#include <string_view>

#include "facts/positions/models.hpp"
#include "facts/syntax/start_of.hpp"
#include "facts/syntax/types.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::common {

// What an extractor reads of a parsed module: its tree, its line index and its source text, and
// the program's line locator when there is one (it places nodes as the line index does, faster).
struct ModuleSource {
    const platform::python_syntax::Module& module;
    const positions::LineIndex& lines;
    std::string_view text;
    const positions::LineLocator* locator = nullptr;

    // Where a node starts, as the node view places it (a decorated definition at its keyword).
    template <class Node>
    positions::LinePosition start(const Node& node) const noexcept {
        if (locator != nullptr) {
            return syntax::start_of(syntax::ShapeNode(node), *locator, text);
        }
        return syntax::start_of(syntax::ShapeNode(node), lines, text);
    }
};

}  // namespace tovra::facts::common
