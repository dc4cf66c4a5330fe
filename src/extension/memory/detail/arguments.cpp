/*
 * Converts Python arguments of the memory functions into C++ strings, flags, counts and lists. The
 * converters share one convention: true with `out` filled, or false with a Python error set. They
 * are noexcept, so code in them that may throw is caught and turned into MemoryError.
 * to_graph_request combines the others to unpack a whole request tuple.
 */
#include "extension/memory/detail/arguments.hpp"

#include <string_view>

#include "platform/cpython/errors.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::memory::detail {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;

constexpr Py_ssize_t kGraphRequestItems = 7;

// The text of an attribute of the object, empty when it has none or it is not a str.
std::string attribute_text(PyObject* object, const char* name) {
    const OwnedRef value(PyObject_GetAttrString(object, name));
    // The error is cleared because a failed lookup only means "not NumPy's boolean"; to_flag then
    // raises its own TypeError.
    if (!value || !PyUnicode_Check(value.get())) {
        PyErr_Clear();
        return {};
    }
    std::string text;
    if (!cpython::to_utf8_copy(value.get(), text)) {
        PyErr_Clear();
        return {};
    }
    return text;
}

// NumPy's boolean scalar, recognised by its type's module and name without importing NumPy.
bool is_numpy_bool(PyObject* object) {
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(object));
    const std::string name = attribute_text(type, "__name__");
    // The scalar type is called bool_ or bool depending on the NumPy release, so both names are
    // accepted; the module check keeps out other types of that name.
    return (name == "bool_" || name == "bool") && attribute_text(type, "__module__") == "numpy";
}

// False can also mean that the import or the instance check raised. That error stays set, and
// check_sequence_argument looks for it.
bool is_abstract_sequence(PyObject* object) {
    const OwnedRef sequence = cpython::import_attribute("collections.abc", "Sequence");
    if (!sequence) {
        return false;
    }
    return PyObject_IsInstance(object, sequence.get()) == 1;
}

bool to_count(PyObject* object, std::uint64_t& out) noexcept {
    return cpython::to_u64(object, out);
}

}  // namespace

bool to_path(PyObject* object, std::string& out) noexcept {
    const cpython::OwnedRef path(PyOS_FSPath(object));
    if (!path) {
        return false;
    }
    // PyOS_FSPath may also return bytes, which are refused here.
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

bool to_flag(PyObject* object, bool& out) noexcept {
    // True and False are single objects, so comparing pointers suffices. The integers 0 and 1 do
    // not pass as flags.
    if (object == Py_True || object == Py_False) {
        out = object == Py_True;
        return true;
    }
    try {
        if (is_numpy_bool(object)) {
            const int truth = PyObject_IsTrue(object);
            out = truth == 1;
            // PyObject_IsTrue gives -1 when it raises; the call then fails with that error set.
            return truth >= 0;
        }
    } catch (...) {
        PyErr_NoMemory();
        return false;
    }
    cpython::raise_not_instance(object, "bool");
    return false;
}

bool check_sequence_argument(PyObject* object) noexcept {
    // Must come first, since a str is itself a sequence: "abc" would otherwise be read as the
    // three texts "a", "b" and "c".
    if (PyUnicode_Check(object)) {
        cpython::raise_type_error("a str cannot be taken as a list");
        return false;
    }
    // The cheap C-level check goes first; the abstract class is imported only for objects that
    // fail it.
    if (PySequence_Check(object) || is_abstract_sequence(object)) {
        return true;
    }
    // An error left by is_abstract_sequence is kept rather than replaced by the TypeError.
    if (PyErr_Occurred() == nullptr) {
        cpython::raise_not_instance(object, "Sequence");
    }
    return false;
}

bool to_text_list(PyObject* object, std::vector<std::string>& out) noexcept {
    return to_sequence(object, out, to_text);
}

bool to_graph_request(PyObject* object, GraphRequestArguments& out) noexcept {
    if (!PyTuple_Check(object)) {
        cpython::raise_not_instance(object, "tuple");
        return false;
    }
    const Py_ssize_t size = PyTuple_Size(object);
    // The exact length is checked before any item is read, so the indices 0 to 6 below are valid.
    // A tuple of six gives "expected tuple of length 7, but got tuple of length 6".
    if (size != kGraphRequestItems) {
        try {
            cpython::raise_value_error("expected tuple of length " +
                                       std::to_string(kGraphRequestItems) +
                                       ", but got tuple of length " + std::to_string(size));
        } catch (...) {
            PyErr_NoMemory();
        }
        return false;
    }
    const auto item = [object](Py_ssize_t index) { return PyTuple_GetItem(object, index); };
    // Items are converted from left to right up to the first failure, whose error is the one
    // raised; `out` may by then be partly filled.
    return to_text(item(0), out.selector) && to_text(item(1), out.direction) &&
           to_text_list(item(2), out.relationships) && to_count(item(3), out.depth) &&
           to_count(item(4), out.max_nodes) && to_count(item(5), out.max_edges) &&
           to_flag(item(6), out.include_archived);
}

}  // namespace tovra::extension::memory::detail
