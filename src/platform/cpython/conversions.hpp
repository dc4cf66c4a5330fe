#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cpython/errors.hpp"
#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/python.hpp"

namespace tovra::platform::cpython {

// Argument conversions. Each returns false with a Python exception set when the object cannot be
// converted; the messages follow the conventions the front end already knows.

// A str (or subclass) as UTF-8. The view points into the object's own UTF-8 buffer and lives as
// long as the object. TypeError for other types; UnicodeEncodeError for lone surrogates.
bool to_utf8(PyObject* object, std::string_view& out) noexcept;

// The same text copied out.
bool to_utf8_copy(PyObject* object, std::string& out) noexcept;

// An integer (anything with __index__) in 0..255 / 0..2**64-1. TypeError for non-integers,
// OverflowError outside the range.
bool to_u8(PyObject* object, std::uint8_t& out) noexcept;
bool to_u32(PyObject* object, std::uint32_t& out) noexcept;
bool to_u64(PyObject* object, std::uint64_t& out) noexcept;

// An integer (anything with __index__) that fits a signed 64-bit value. TypeError for
// non-integers, OverflowError outside the range.
bool to_i64(PyObject* object, std::int64_t& out) noexcept;

// Bytes: a bytes or bytearray object copied, or any other sequence of integers 0..255 (a str is
// refused as in to_utf8_list; OverflowError for an item out of range).
bool to_bytes(PyObject* object, std::string& out) noexcept;

// A Python bool (True or False exactly); TypeError for anything else, ints included.
bool to_bool(PyObject* object, bool& out) noexcept;

// A sequence of str copied out as UTF-8 strings. A str itself is refused rather than split into
// characters ("Can't extract `str` to `Vec`").
bool to_utf8_list(PyObject* object, std::vector<std::string>& out) noexcept;

// A path: str or os.PathLike (through os.fspath), as the bytes of the file-system encoding, so
// that names that are not UTF-8 survive the round trip. bytes are accepted as they are.
bool to_fs_path(PyObject* object, std::string& out) noexcept;

// A path given as str or as an os.PathLike that yields a str, in the bytes of the file-system
// encoding; a bytes path (or a PathLike yielding bytes) is refused with TypeError.
bool to_text_fs_path(PyObject* object, std::string& out) noexcept;

// A sequence of paths (a str is refused as in to_utf8_list).
bool to_fs_path_list(PyObject* object, std::vector<std::string>& out) noexcept;

// A sequence of paths each given as str or as an os.PathLike yielding str (bytes are refused as
// in to_text_fs_path; a str as the sequence itself as in to_utf8_list).
bool to_text_fs_path_list(PyObject* object, std::vector<std::string>& out) noexcept;

// Checks that the object is a sequence and not a str; false with TypeError otherwise.
bool check_sequence(PyObject* object) noexcept;

// Checks that the object is a tuple (or subclass) of exactly `size` items: TypeError for other
// types, ValueError "expected tuple of length N, but got tuple of length M" for another length.
bool check_tuple(PyObject* object, Py_ssize_t size) noexcept;

// Raises TypeError "'<type of object>' object is not an instance of '<expected>'".
void raise_not_instance(PyObject* object, const char* expected) noexcept;

// Converts every item of a sequence (a str is refused as in to_utf8_list) with
// `element(item, value)`, in order; `out` is replaced only when all items converted.
template <class T, class Element>
bool to_vector(PyObject* object, std::vector<T>& out, Element&& element) noexcept {
    if (!check_sequence(object)) {
        return false;
    }
    const Py_ssize_t size = PySequence_Size(object);
    if (size < 0) {
        return false;
    }
    try {
        std::vector<T> result;
        result.reserve(static_cast<std::size_t>(size));
        for (Py_ssize_t i = 0; i < size; ++i) {
            OwnedRef item(PySequence_GetItem(object, i));
            if (!item || !element(item.get(), result.emplace_back())) {
                return false;
            }
        }
        out = std::move(result);
        return true;
    } catch (...) {
        PyErr_NoMemory();
        return false;
    }
}

// Runs one argument conversion; when it fails, the pending exception gains the note
// "while processing '<parameter>'".
template <class Conversion>
bool convert_argument(const char* parameter, Conversion&& conversion) {
    if (conversion()) {
        return true;
    }
    add_note(std::string("while processing '") + parameter + "'");
    return false;
}

}  // namespace tovra::platform::cpython
