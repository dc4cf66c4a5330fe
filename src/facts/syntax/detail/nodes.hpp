#pragma once

#include <string_view>

#include "facts/syntax/types.hpp"

namespace tovra::facts::syntax::detail {

// The class name that Python's `ast` module gives the node ("FunctionDef", "arg", "Constant").
std::string_view kind_name(const ShapeNode& node) noexcept;

}  // namespace tovra::facts::syntax::detail
