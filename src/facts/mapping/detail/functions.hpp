#pragma once

#include <optional>
#include <string_view>

#include "facts/mapping/detail/input.hpp"
#include "facts/mapping/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::mapping::detail {

// The row of a `def` (with the name of the class whose body holds it, if any). Index mode: its
// line is where its span starts (the `def` or `async` keyword), and its parameters (positional-
// only, regular, keyword-only, then `*`, then `**`), return annotation and body statements are
// filled in. Declaration mode: its line is where its own range starts (its first decorator), and
// nothing else.
MappingFunctionRow extract_function(const platform::python_syntax::FunctionDef& function,
                                    std::optional<std::string_view> class_name, Input& input,
                                    bool declarations_only);

// The row of one statement standing directly in a function body.
MappingStatementRow statement_row(const platform::python_syntax::Statement& statement,
                                  Input& input);

}  // namespace tovra::facts::mapping::detail
