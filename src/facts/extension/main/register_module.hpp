#pragma once

#include "platform/cpython/python.hpp"

namespace tovra::facts::extension::main {

// Adds the parse, fact and repository functions and then the class `ProgramHandle` to the
// module, in registration order. False, with the Python error set, at the first failure.
bool register_fact_functions(PyObject* module) noexcept;

}  // namespace tovra::facts::extension::main
