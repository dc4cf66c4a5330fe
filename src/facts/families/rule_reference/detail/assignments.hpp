#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "facts/syntax/types.hpp"

namespace tovra::facts::families::rule_reference::detail {

namespace python_syntax = platform::python_syntax;

// What an assignment statement assigns to and from.
struct AssignmentParts {
    python_syntax::NodeList<python_syntax::Expression> targets;
    const python_syntax::Expression* value = nullptr;  // null for `x: T` without a value
};

// The parts of a plain assignment (`a = b = value`) or an annotated one (`x: T`, `x: T = value`);
// none for every other node (augmented assignments, `:=`, `for` and `with` targets included).
std::optional<AssignmentParts> assignment_parts(const syntax::ShapeNode& node) noexcept;

// Appends to `names` the names that `target` binds: a name in store context its identifier,
// starred targets, lists and tuples the names of their elements in order, attributes and
// subscripts none.
void stored_target_names(const python_syntax::Expression& target,
                         std::vector<std::string_view>& names);

}  // namespace tovra::facts::families::rule_reference::detail
