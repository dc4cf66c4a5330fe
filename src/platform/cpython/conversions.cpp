/*
 * Turns Python arguments into C++ values, with false and a pending Python exception as the sign of
 * failure. Integers pass through `__index__` and a range check, text through UTF-8, and paths
 * through os.fspath and then the file-system encoding. The list converters hand a single-item
 * converter to to_vector, so a bad item raises the same exception as it would on its own. `out` is
 * written only once the whole conversion has succeeded. Since the functions are noexcept, C++
 * allocation failures are caught and become MemoryError.
 */
#include "platform/cpython/conversions.hpp"

#include <algorithm>

#include "platform/cpython/owned_ref.hpp"

namespace tovra::platform::cpython {
namespace {

// The integer as an unsigned 64-bit value when it is no greater than `limit`.
bool to_unsigned(PyObject* object, std::uint64_t limit, std::uint64_t& out) noexcept {
    // `__index__` runs once, and both reads below use its result, so an object that answers
    // differently each time is still judged on one value.
    OwnedRef number(PyNumber_Index(object));
    if (!number) {
        return false;
    }
    int overflow = 0;
    // The signed read comes first because its overflow flag gives the sign without raising: -1
    // below the signed range, 1 above it. A plain -1 returns -1 with overflow 0 and no error, and
    // so reaches the negative check.
    const long long value = PyLong_AsLongLongAndOverflow(number.get(), &overflow);
    if (value == -1 && PyErr_Occurred()) {
        return false;
    }
    if (overflow < 0 || (overflow == 0 && value < 0)) {
        raise_overflow_error("can't convert negative int to unsigned");
        return false;
    }
    // After a positive overflow `value` is -1, so this cast holds no result until the unsigned
    // read replaces it. For example, 2**63 sets overflow to 1 and is read again below, while 2**64
    // fails in that second read with OverflowError.
    std::uint64_t unsigned_value = static_cast<std::uint64_t>(value);
    if (overflow > 0) {
        unsigned_value = PyLong_AsUnsignedLongLong(number.get());
        // 2**64-1 is a valid result and also the error mark; only a pending exception tells them
        // apart.
        if (unsigned_value == static_cast<std::uint64_t>(-1) && PyErr_Occurred()) {
            return false;
        }
    }
    // With a limit of 0xFF, 255 passes and 256 raises, so the narrowing casts in to_u8 and to_u32
    // never lose bits.
    if (unsigned_value > limit) {
        raise_overflow_error("out of range integral type conversion attempted");
        return false;
    }
    out = unsigned_value;
    return true;
}

template <class Element>
bool to_list(PyObject* object, std::vector<std::string>& out, Element&& element) noexcept {
    return to_vector(object, out, std::forward<Element>(element));
}

// The bytes of a path object that os.fspath already produced (str or bytes).
bool fs_path_bytes(PyObject* path, std::string& out) noexcept {
    // Stays empty for a bytes path. For a str it owns the encoded object that `data` points into,
    // so it has to live until the copy is made.
    OwnedRef encoded;
    PyObject* bytes = path;
    if (PyUnicode_Check(bytes)) {
        encoded.reset(PyUnicode_EncodeFSDefault(bytes));
        if (!encoded) {
            return false;
        }
        bytes = encoded.get();
    }
    char* data = nullptr;
    Py_ssize_t size = 0;
    // Asking for the size as well means the copy is not cut short at a zero byte.
    if (PyBytes_AsStringAndSize(bytes, &data, &size) < 0) {
        return false;
    }
    try {
        out.assign(data, static_cast<std::size_t>(size));
    } catch (...) {
        PyErr_NoMemory();
        return false;
    }
    return true;
}

}  // namespace

std::size_t item_reservation(PyObject* object) noexcept {
    // The cap limits only the reservation, not the conversion: a list of 100000 items reserves
    // 65536 and the vector grows for the rest.
    constexpr Py_ssize_t kMaximumReservation = 1 << 16;
    Py_ssize_t size = 0;
    if (PyList_Check(object)) {
        size = PyList_Size(object);
    } else if (PyTuple_Check(object)) {
        size = PyTuple_Size(object);
    }
    // The lower bound also turns the -1 of a failed size call into 0.
    return static_cast<std::size_t>(std::clamp<Py_ssize_t>(size, 0, kMaximumReservation));
}

void raise_not_convertible(PyObject* object, const char* target) noexcept {
    // Building the message allocates, and an exception leaving a noexcept function would end the
    // process; MemoryError is raised in its place.
    try {
        raise_type_error("'" + type_name(object) + "' object cannot be converted to '" + target +
                         "'");
    } catch (...) {
        PyErr_NoMemory();
    }
}

void raise_not_instance(PyObject* object, const char* expected) noexcept {
    try {
        raise_type_error("'" + type_name(object) + "' object is not an instance of '" + expected +
                         "'");
    } catch (...) {
        PyErr_NoMemory();
    }
}

bool to_utf8(PyObject* object, std::string_view& out) noexcept {
    if (!PyUnicode_Check(object)) {
        raise_not_convertible(object, "PyString");
        return false;
    }
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(object, &size);
    if (data == nullptr) {
        return false;
    }
    out = std::string_view(data, static_cast<std::size_t>(size));
    return true;
}

bool to_utf8_copy(PyObject* object, std::string& out) noexcept {
    std::string_view text;
    if (!to_utf8(object, text)) {
        return false;
    }
    try {
        out.assign(text);
    } catch (...) {
        PyErr_NoMemory();
        return false;
    }
    return true;
}

bool to_u8(PyObject* object, std::uint8_t& out) noexcept {
    std::uint64_t value = 0;
    if (!to_unsigned(object, 0xFF, value)) {
        return false;
    }
    out = static_cast<std::uint8_t>(value);
    return true;
}

bool to_u32(PyObject* object, std::uint32_t& out) noexcept {
    std::uint64_t value = 0;
    if (!to_unsigned(object, 0xFFFFFFFFu, value)) {
        return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

bool to_u64(PyObject* object, std::uint64_t& out) noexcept {
    // The limit is the largest 64-bit value, so the range check in to_unsigned cannot fire; larger
    // integers are already refused by the unsigned read.
    return to_unsigned(object, ~std::uint64_t{0}, out);
}

bool to_i64(PyObject* object, std::int64_t& out) noexcept {
    OwnedRef number(PyNumber_Index(object));
    if (!number) {
        return false;
    }
    // Raises OverflowError itself when the integer does not fit; -1 needs the extra check because
    // it is also a valid value.
    const long long value = PyLong_AsLongLong(number.get());
    if (value == -1 && PyErr_Occurred()) {
        return false;
    }
    out = value;
    return true;
}

bool to_bytes(PyObject* object, std::string& out) noexcept {
    try {
        // These two types are copied as one block; other sequences go item by item through to_u8.
        if (PyBytes_Check(object) || PyByteArray_Check(object)) {
            const bool is_bytes = PyBytes_Check(object);
            const char* data = is_bytes ? PyBytes_AsString(object) : PyByteArray_AsString(object);
            const Py_ssize_t size = is_bytes ? PyBytes_Size(object) : PyByteArray_Size(object);
            if (data == nullptr || size < 0) {
                return false;
            }
            out.assign(data, static_cast<std::size_t>(size));
            return true;
        }
        // Items are gathered here first, so a failure at a later item leaves `out` as it was.
        std::vector<std::uint8_t> bytes;
        if (!to_vector(object, bytes, to_u8)) {
            return false;
        }
        out.assign(bytes.begin(), bytes.end());
        return true;
    } catch (...) {
        PyErr_NoMemory();
        return false;
    }
}

bool to_bool(PyObject* object, bool& out) noexcept {
    if (!PyBool_Check(object)) {
        raise_not_convertible(object, "PyBool");
        return false;
    }
    // bool cannot be subclassed and has just two instances, so comparing identity is enough.
    out = object == Py_True;
    return true;
}

bool check_sequence(PyObject* object) noexcept {
    // A str passes PySequence_Check too, so it has to be refused first.
    if (PyUnicode_Check(object)) {
        raise_type_error("Can't extract `str` to `Vec`");
        return false;
    }
    // Being iterable is not enough: a set or a generator is refused here, though collect_items
    // could walk it.
    if (!PySequence_Check(object)) {
        raise_not_convertible(object, "Sequence");
        return false;
    }
    return true;
}

bool check_tuple(PyObject* object, Py_ssize_t size) noexcept {
    if (!PyTuple_Check(object)) {
        raise_not_convertible(object, "PyTuple");
        return false;
    }
    const Py_ssize_t actual = PyTuple_Size(object);
    if (actual == size) {
        return true;
    }
    try {
        raise_value_error("expected tuple of length " + std::to_string(size) +
                          ", but got tuple of length " + std::to_string(actual));
    } catch (...) {
        PyErr_NoMemory();
    }
    return false;
}

bool to_utf8_list(PyObject* object, std::vector<std::string>& out) noexcept {
    // Copies rather than views, because collect_items drops its reference to each item before
    // fetching the next, and a view could outlive its text.
    return to_list(object, out, to_utf8_copy);
}

bool to_fs_path(PyObject* object, std::string& out) noexcept {
    OwnedRef path(PyOS_FSPath(object));
    // `path` keeps the os.fspath result alive while its bytes are copied; a null one means the
    // exception is already set.
    return path && fs_path_bytes(path.get(), out);
}

bool to_text_fs_path(PyObject* object, std::string& out) noexcept {
    OwnedRef path(PyOS_FSPath(object));
    if (!path) {
        return false;
    }
    // Tests the result of os.fspath, not the argument, so a PathLike yielding bytes is refused
    // too, and the message then names 'bytes' rather than the PathLike's type.
    if (!PyUnicode_Check(path.get())) {
        raise_not_convertible(path.get(), "PyString");
        return false;
    }
    return fs_path_bytes(path.get(), out);
}

bool to_fs_path_list(PyObject* object, std::vector<std::string>& out) noexcept {
    return to_list(object, out,
                   [](PyObject* item, std::string& text) { return to_fs_path(item, text); });
}

bool to_text_fs_path_list(PyObject* object, std::vector<std::string>& out) noexcept {
    return to_list(object, out,
                   [](PyObject* item, std::string& text) { return to_text_fs_path(item, text); });
}

}  // namespace tovra::platform::cpython
