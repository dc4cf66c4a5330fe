#pragma once

#include <string_view>

#include "facts/families/annotation/models.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::oracles {

// The annotation rows of a module found a second way, the one the family's program form is
// checked against: a walk of the statements from the module's body down, with a scope per
// function as it is entered, and the classes listed breadth first on their own. It shares with
// the family only the small pieces (scopes, declared names, which assignments are variables).
families::annotation::AnnotationRows reference_annotations(
    const platform::python_syntax::Module& module, const positions::LineIndex& lines,
    std::string_view source);

}  // namespace tovra::facts::oracles
