/*
 * Moves parsed programs between C++ and Python: one process-wide ValueClass supplies the Python
 * type, wraps a handle in a new object and unwraps it again.
 */
#include "extension/facts/program_handle_object.hpp"

#include "extension/binding/value_object.hpp"

namespace tovra::extension::facts {
namespace {

// Not const, because the Python class behind it is created on first use.
binding::ValueClass<ProgramHandle> handle_class(
    "tovra._native.ProgramHandle",
    "One shareable parsed Python module retained for repeated fact extraction.");

}  // namespace

PyObject* program_handle_type() noexcept {
    return handle_class.type();
}

platform::cpython::OwnedRef new_handle_object(const ProgramHandle& handle) noexcept {
    // Copying a handle only shares its data: it cannot throw.
    return handle_class.wrap(handle);
}

bool to_program_handle(PyObject* object, std::optional<ProgramHandle>& out) noexcept {
    return handle_class.unwrap(object, out);
}

}  // namespace tovra::extension::facts
