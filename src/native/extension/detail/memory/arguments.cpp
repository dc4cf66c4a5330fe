/*
 * Copies Python path and text arguments into C++ strings, so that callers can go on using the
 * values once the interpreter lock is released.
 */
#include "native/extension/detail/memory/arguments.hpp"

#include <string_view>

#include "platform/cpython/conversions.hpp"
#include "platform/cpython/owned_ref.hpp"

namespace tovra::native::extension::detail::memory {

namespace cpython = platform::cpython;

bool to_path(PyObject* object, std::string& out) noexcept {
    // PyOS_FSPath returns a new reference, even for a str passed straight through, so the wrapper
    // has to release it on every return path.
    const cpython::OwnedRef path(PyOS_FSPath(object));
    if (!path) {
        return false;
    }
    if (!PyUnicode_Check(path.get())) {
        cpython::raise_not_instance(path.get(), "str");
        return false;
    }
    return cpython::to_fs_path(path.get(), out);
}

bool to_text(PyObject* object, std::string& out) noexcept {
    if (!PyUnicode_Check(object)) {
        cpython::raise_not_instance(object, "str");
        return false;
    }
    return cpython::to_utf8_copy(object, out);
}

}  // namespace tovra::native::extension::detail::memory
