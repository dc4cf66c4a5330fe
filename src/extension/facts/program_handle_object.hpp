#pragma once

#include <optional>

#include "facts/program/program_handle.hpp"
#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/python.hpp"

namespace tovra::extension::facts {

using tovra::facts::program::ProgramHandle;

// The Python class `ProgramHandle`: opaque, not instantiable from Python, not subclassable, no
// instance dictionary and no weak references. Created once per process on first use; returns a
// borrowed reference, or null with a Python error set.
PyObject* program_handle_type() noexcept;

// A new `ProgramHandle` object holding a copy of the handle; null with a Python error set.
platform::cpython::OwnedRef new_handle_object(const ProgramHandle& handle) noexcept;

// The handle that a `ProgramHandle` object holds, copied into `out`; false with TypeError set
// when the object is anything else.
bool to_program_handle(PyObject* object, std::optional<ProgramHandle>& out) noexcept;

}  // namespace tovra::extension::facts
