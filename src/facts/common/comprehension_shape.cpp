/*
 * Classifies comprehensions by their clauses; whether another lies below is told by the caller, as
 * nothing here searches the subtree.
 */
#include "facts/common/comprehension_shape.hpp"

#include <algorithm>

#include "facts/syntax/nodes.hpp"

namespace tovra::facts::common {
namespace {

namespace ps = platform::python_syntax;
using syntax::comprehension_clauses;

}  // namespace

bool is_complex_comprehension(const syntax::ShapeNode& node, bool comprehension_below) {
    return comprehension_clauses(node).size() > 1 || comprehension_below;
}

bool has_condition(const syntax::ShapeNode& node) {
    // One clause with a condition is enough: `[x for x in a if x for y in b]` counts.
    return std::ranges::any_of(comprehension_clauses(node), [](const ps::Comprehension* clause) {
        return !clause->ifs.empty();
    });
}

}  // namespace tovra::facts::common
