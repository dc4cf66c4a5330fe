#pragma once

#include "facts/families/dataclass/models.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::dataclass {

// The dataclass family of a parsed module: one row per top-level class with a decorator named
// like a dataclass, in body order. Never fails.
DataclassRows dataclass_rows(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::dataclass
