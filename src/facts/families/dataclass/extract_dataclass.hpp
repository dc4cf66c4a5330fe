#pragma once

#include <string_view>
#include <vector>

#include "facts/families/dataclass/models.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::dataclass {

// The dataclass family of a parsed module: one row per top-level class with a decorator named
// like a dataclass, in body order. Never fails.
DataclassRows dataclass_rows(const platform::python_syntax::Module& module,
                             const positions::LineIndex& lines, std::string_view source);

// The same, from the program's parse.
DataclassRows dataclass_rows(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::dataclass
