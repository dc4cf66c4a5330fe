#pragma once

#include <string_view>
#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/families/annotation/models.hpp"
#include "facts/positions/line_locator.hpp"
#include "facts/syntax/breadth.hpp"

namespace tovra::facts::families::annotation::detail {

// The parameter, return and local rows that AnnotationVisitor finds, read from the lists by kind
// of a module's table of definitions (functions and assignments) instead of a visit of every
// statement. Functions come in source order, which is the order of that visit; each function's
// assignments are read in source order against a scope of its own.
void indexed_function_rows(const syntax::NodesWithParents& walk,
                           const common::EnclosingDefinitions& definitions,
                           const positions::LineLocator& lines, std::string_view source,
                           AnnotationRows& rows);

}  // namespace tovra::facts::families::annotation::detail
