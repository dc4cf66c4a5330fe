#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "facts/common/definition_identity.hpp"
#include "facts/positions/models.hpp"
#include "facts/syntax/breadth.hpp"

namespace tovra::facts::common {

// What owns each node of a module's breadth-first walk: the class and function definitions
// (`class`, `def`, `async def`; lambdas and comprehensions are neither) among its ancestors, and
// whether one of its ancestors is a loop (`for`, `async for`, `while`), at any distance and across
// definitions. Built in one pass over the walk, parents before children: a question about a node
// climbs only the definitions around it, never the nodes between (chains thousands of links deep
// cost nothing more). It reads the walk's parent list, which must outlive it.
class EnclosingDefinitions {
  public:
    EnclosingDefinitions(const syntax::NodesWithParents& walk, const positions::LineIndex& lines,
                         std::string_view source);

    // The definitions among the ancestors of the node at `position` in the walk, nearest first.
    std::vector<DefinitionIdentityRow> enclosing_classes(std::uint32_t position) const;
    std::vector<DefinitionIdentityRow> enclosing_functions(std::uint32_t position) const;

    // The nearest of them, if any.
    std::optional<DefinitionIdentityRow> nearest_class(std::uint32_t position) const;
    std::optional<DefinitionIdentityRow> nearest_function(std::uint32_t position) const;

    bool has_loop_ancestor(std::uint32_t position) const noexcept;

    // Calls `visit(function, caller_class)` for each function definition among the ancestors of
    // the node, nearest first, with the nearest class among that function's own ancestors, if
    // any.
    template <class Visit>
    void for_each_enclosing_function(std::uint32_t position, Visit visit) const {
        for (std::uint32_t at = scope(position); at != kNone; at = definitions_[at].outer) {
            const Definition& definition = definitions_[at];
            if (!definition.is_class) {
                visit(definition.identity, first_from(definition.outer, true));
            }
        }
    }

  private:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    struct Definition {
        DefinitionIdentityRow identity;
        std::uint32_t outer = kNone;  // the next definition out
        bool is_class = false;
    };

    // The innermost definition among the ancestors of a node.
    std::uint32_t scope(std::uint32_t position) const noexcept {
        const std::uint32_t parent = (*parents_)[position];
        return parent == syntax::NodesWithParents::kNoParent ? kNone : inner_[parent];
    }

    // The first definition of the kind from `start` outwards, if any.
    std::optional<DefinitionIdentityRow> first_from(std::uint32_t start, bool is_class) const;
    std::vector<DefinitionIdentityRow> every_from(std::uint32_t start, bool is_class) const;

    const std::vector<std::uint32_t>* parents_;
    std::vector<Definition> definitions_;
    // Per node of the walk, what its children inherit: the innermost definition among the node
    // and its ancestors, and whether a loop is among them (a byte per node: read and written once
    // per node, a byte costs less than a bit).
    std::vector<std::uint32_t> inner_;
    std::vector<std::uint8_t> loop_inside_;
};

}  // namespace tovra::facts::common
