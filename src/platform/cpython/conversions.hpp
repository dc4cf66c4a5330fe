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

// Raises TypeError "'<type of object>' object cannot be converted to '<target>'".
void raise_not_convertible(PyObject* object, const char* target) noexcept;

// Raises TypeError "'<type of object>' object is not an instance of '<expected>'".
void raise_not_instance(PyObject* object, const char* expected) noexcept;

// How many items to reserve room for when converting the object: the true size of a list or a
// tuple, capped; nothing for other objects, whose `__len__` may say anything.
std::size_t item_reservation(PyObject* object) noexcept;

// Converts every item that iterating the object yields, in order, with `element(item, value)`;
// `out` is replaced only when all items converted. The items decide what is converted: a length
// the object claims never drops an item nor sizes anything.
template <class T, class Element>
bool collect_items(PyObject* object, std::vector<T>& out, Element&& element) noexcept {
    try {
        std::vector<T> items;
        items.reserve(item_reservation(object));
        OwnedRef iterator(PyObject_GetIter(object));
        if (!iterator) {
            return false;
        }
        while (OwnedRef item{PyIter_Next(iterator.get())}) {
            if (!element(item.get(), items.emplace_back())) {
                return false;
            }
        }
        if (PyErr_Occurred() != nullptr) {
            return false;
        }
        out = std::move(items);
        return true;
    } catch (...) {
        PyErr_NoMemory();
        return false;
    }
}

// Converts every item of a sequence (a str is refused as in to_utf8_list) as collect_items does.
template <class T, class Element>
bool to_vector(PyObject* object, std::vector<T>& out, Element&& element) noexcept {
    return check_sequence(object) && collect_items(object, out, std::forward<Element>(element));
}

// Converts every item of a dict (or subclass) with `item(key, value)`, in the dict's order. Any
// other object is refused with TypeError ("cannot be converted to 'PyDict'"). The items are read
// from a snapshot taken first, so conversions that run Python code cannot disturb the walk.
template <class Item>
bool for_each_dict_item(PyObject* object, Item&& item) noexcept {
    if (!PyDict_Check(object)) {
        raise_not_convertible(object, "PyDict");
        return false;
    }
    const OwnedRef items(PyDict_Items(object));
    if (!items) {
        return false;
    }
    const Py_ssize_t size = PyList_Size(items.get());
    for (Py_ssize_t i = 0; i < size; ++i) {
        PyObject* pair = PyList_GetItem(items.get(), i);
        if (pair == nullptr || !item(PyTuple_GetItem(pair, 0), PyTuple_GetItem(pair, 1))) {
            return false;
        }
    }
    return true;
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
