#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/positions/line_locator.hpp"
#include "facts/positions/models.hpp"
#include "facts/program/once_slot.hpp"
#include "facts/syntax/breadth.hpp"
#include "platform/python_syntax/parser.hpp"

namespace tovra::facts::program {

// One parsed module and the walks over it that several fact families share: all that a family's
// extractor reads. Everything but the walks is fixed once it is built, so it is read without a
// lock; each walk is made on first demand, once.
struct ParsedProgram {
    ParsedProgram(platform::python_syntax::ParsedModule parsed, std::uint8_t major,
                  std::uint8_t minor)
        : parsed(std::move(parsed)), lines(this->parsed.source()), major(major), minor(minor) {}
    ParsedProgram(const ParsedProgram&) = delete;
    ParsedProgram& operator=(const ParsedProgram&) = delete;

    // The module's tree and tokens, with the parse's own copy of the source text.
    platform::python_syntax::ParsedModule parsed;
    positions::LineIndex lines;
    // The target version the module was parsed for.
    std::uint8_t major;
    std::uint8_t minor;

    // Every node of the module breadth first, with the position of each node's parent: the one
    // walk over the whole tree that the fact families looking at every node share.
    const syntax::NodesWithParents& module_nodes() const;

    // The class and function definitions around each node of that walk, and the module's table
    // of definitions that rows of several families refer to (rows keep the table alive). Made
    // over module_nodes().
    const std::shared_ptr<const common::EnclosingDefinitions>& enclosing_definitions() const;

    // The lines of the source, for families that locate many nodes.
    const positions::LineLocator& line_locator() const;

  private:
    mutable OnceSlot<syntax::NodesWithParents> module_nodes_;
    mutable OnceSlot<std::shared_ptr<const common::EnclosingDefinitions>> enclosing_definitions_;
    mutable OnceSlot<positions::LineLocator> line_locator_;
};

}  // namespace tovra::facts::program
