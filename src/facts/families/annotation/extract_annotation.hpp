#pragma once

#include "facts/families/annotation/models.hpp"

namespace tovra::facts::program {
struct ParsedProgram;
}  // namespace tovra::facts::program

namespace tovra::facts::families::annotation {

// The annotation family of a module: unannotated parameters, functions without a return
// annotation and first unannotated local bindings (in visiting order: a function's parameters,
// its return, then its body, nested functions included), unannotated top-level variables, and
// unannotated attributes of every class that is not an enumeration (classes breadth first). A
// name that the function or class around an assignment declares `global` or `nonlocal` anywhere
// in its body is neither a local nor an attribute there (Python would refuse its annotation). The
// classes are found in the walk of the module that the program shares between families.
AnnotationRows extract_annotations(const program::ParsedProgram& program);

}  // namespace tovra::facts::families::annotation
