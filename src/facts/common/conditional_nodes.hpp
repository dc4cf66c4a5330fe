#pragma once

#include <cstdint>
#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/syntax/breadth.hpp"

namespace tovra::facts::common {

// What a node is to the families that look at conditionals (control flow, test functions).
enum class ConditionalRole : std::uint8_t {
    branch,         // `if`, `elif`, `match` or a conditional expression
    loop,           // `while`
    clause,         // a comprehension clause with conditions
    comprehension,  // a list, set, dict or generator comprehension, or a generator argument
};

struct ConditionalNode {
    std::uint32_t position;  // in the module's walk
    ConditionalRole role;
    // A comprehension with more than one clause or another comprehension below it.
    bool complex = false;
};

// The nodes of a module that those families look at, in walk order: read from the
// lists by kind of the module's table of definitions, so the nodes of no interest are never
// visited.
std::vector<ConditionalNode> conditional_nodes(const syntax::NodesWithParents& walk,
                                               const common::EnclosingDefinitions& definitions);

// Whether the node counts as a conditional of a test body: a branch, or a comprehension that is
// not complex and has an `if` condition (`while` loops do not count).
bool is_test_conditional(const syntax::NodesWithParents& walk, const ConditionalNode& node);

}  // namespace tovra::facts::common
