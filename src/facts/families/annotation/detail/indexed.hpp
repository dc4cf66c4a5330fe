#pragma once

#include <string_view>
#include <vector>

#include "facts/families/annotation/detail/declared_names.hpp"
#include "facts/families/annotation/models.hpp"
#include "facts/positions/line_locator.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::families::annotation::detail {

// The parameter, return and local rows, in the order the family gives them, from one pass over the
// module's statements alone in source order (expressions hold no statements nor bindings that
// count): functions come in source order, and each function's assignments are read against a
// scope of its own as they come, leaving out the names `declared` holds for the function or class
// around them.
void indexed_function_rows(const platform::python_syntax::Module& module,
                           const positions::LineLocator& lines, std::string_view source,
                           const DeclaredNames& declared, AnnotationRows& rows);

}  // namespace tovra::facts::families::annotation::detail
