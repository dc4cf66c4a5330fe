/*
 * Turns C++ values into Python objects, each handed back as an OwnedRef that is null when Python
 * could not build it. Containers are made in two steps: all_present turns away a vector with a
 * failed item before anything is allocated, then sequence_of moves the items into the fresh tuple
 * or list. As tuple_of, list_of and call pass a null on, builders can be nested and only the
 * outermost result tested. The interpreter lock must be held for these calls.
 */
#include "platform/cpython/values.hpp"

namespace tovra::platform::cpython {
namespace {

// A null sequence means PyTuple_New or PyList_New failed, and it passes through with that error
// pending. The reference is stolen even when a store fails, so the released item needs no cleanup
// here.
template <class Store>
OwnedRef sequence_of(OwnedRef sequence, std::vector<OwnedRef>& items, Store store) {
    if (!sequence) {
        return sequence;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Both SetItem functions steal the reference.
        if (store(sequence.get(), static_cast<Py_ssize_t>(i), items[i].release()) < 0) {
            return OwnedRef();
        }
    }
    return sequence;
}

// An empty vector passes, so tuple_of and list_of then give an empty container.
bool all_present(const std::vector<OwnedRef>& items) {
    for (const OwnedRef& item : items) {
        if (!item) {
            return false;
        }
    }
    return true;
}

}  // namespace

OwnedRef new_str(std::string_view utf8) {
    return OwnedRef(PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), nullptr));
}

OwnedRef new_str_surrogates(std::string_view utf8) {
    return OwnedRef(
        PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "surrogatepass"));
}

OwnedRef new_bytes(std::string_view bytes) {
    return OwnedRef(PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
}

OwnedRef new_fs_str(std::string_view bytes) {
    return OwnedRef(
        PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
}

// Unsigned, so the full range up to 2^64 - 1 keeps its value; through new_int_signed anything
// above 2^63 - 1 would come out negative.
OwnedRef new_int(std::uint64_t value) { return OwnedRef(PyLong_FromUnsignedLongLong(value)); }

OwnedRef new_int_signed(std::int64_t value) { return OwnedRef(PyLong_FromLongLong(value)); }

OwnedRef new_float(double value) { return OwnedRef(PyFloat_FromDouble(value)); }

OwnedRef new_bool(bool value) { return OwnedRef::borrow(value ? Py_True : Py_False); }

OwnedRef none() { return OwnedRef::borrow(Py_None); }

OwnedRef tuple_of(std::vector<OwnedRef> items) {
    if (!all_present(items)) {
        return OwnedRef();
    }
    return sequence_of(OwnedRef(PyTuple_New(static_cast<Py_ssize_t>(items.size()))), items,
                       PyTuple_SetItem);
}

OwnedRef list_of(std::vector<OwnedRef> items) {
    if (!all_present(items)) {
        return OwnedRef();
    }
    return sequence_of(OwnedRef(PyList_New(static_cast<Py_ssize_t>(items.size()))), items,
                       PyList_SetItem);
}

OwnedRef call(PyObject* callable, std::initializer_list<PyObject*> arguments) {
    if (callable == nullptr) {
        return OwnedRef();
    }
    // Vectorcall takes no null arguments. Stopping here also leaves the error of the failed build
    // as the one the caller sees.
    for (PyObject* argument : arguments) {
        if (argument == nullptr) {
            return OwnedRef();
        }
    }
    return OwnedRef(PyObject_Vectorcall(callable, std::data(arguments), arguments.size(), nullptr));
}

OwnedRef import_attribute(const char* module, const char* attribute) {
    OwnedRef imported(PyImport_ImportModule(module));
    if (!imported) {
        return imported;
    }
    return OwnedRef(PyObject_GetAttrString(imported.get(), attribute));
}

}  // namespace tovra::platform::cpython
