#pragma once

#include <vector>

#include "native/batch/models.hpp"
#include "platform/cpython/python.hpp"

namespace tovra::extension::batch::detail {

// Argument conversions of the owner planning. Each returns false with the Python exception set
// (TypeError for a wrong type, "Can't extract `str` to `Vec`" for a str given as a list,
// ValueError for a tuple of the wrong length) when the object cannot be taken.

// A sequence of 5-tuples (path str, scope str, root str, module parts [str], eligible bool).
bool to_execution_targets(PyObject* object,
                          std::vector<native::batch::ExecutionTarget>& out) noexcept;

// A sequence of 3-tuples (code str, family str, anchor str).
bool to_execution_rules(PyObject* object, std::vector<native::batch::ExecutionRule>& out) noexcept;

}  // namespace tovra::extension::batch::detail
