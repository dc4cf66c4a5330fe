/*
 * Registers functions and classes on a Python module, keeping `__all__` in step with the
 * attributes. add_function and add_class read the object's own `__name__` and pass it to
 * add_named, which lists the name and then sets the attribute. ProcessWideType supplies classes
 * that are created once and shared by later registrations.
 */
#include "platform/cpython/module_building.hpp"

#include "platform/cpython/errors.hpp"
#include "platform/cpython/owned_ref.hpp"

namespace tovra::platform::cpython {
namespace {

// Appends the name to the module's `__all__`, creating the list on first use.
bool append_to_all(PyObject* module, PyObject* name) noexcept {
    OwnedRef all(PyObject_GetAttrString(module, "__all__"));
    if (!all) {
        // Only a missing attribute means the list has yet to be made; other errors are passed on.
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) {
            return false;
        }
        PyErr_Clear();
        all.reset(PyList_New(0));
        // The module and `all` now refer to the same list, so the append below shows up in the
        // module.
        if (!all || PyObject_SetAttrString(module, "__all__", all.get()) < 0) {
            return false;
        }
    } else if (!PyList_Check(all.get())) {
        raise_type_error("the module's __all__ is not a list");
        return false;
    }
    return PyList_Append(all.get(), name) == 0;
}

bool add_named(PyObject* module, PyObject* name, PyObject* value) noexcept {
    if (!PyUnicode_Check(name)) {
        raise_type_error("a registered object's __name__ is not a str");
        return false;
    }
    return append_to_all(module, name) && PyObject_SetAttr(module, name, value) == 0;
}

}  // namespace

bool add_function(PyObject* module, PyMethodDef& definition) noexcept {
    OwnedRef module_name(PyModule_GetNameObject(module));
    if (!module_name) {
        return false;
    }
    // The function object keeps a pointer to the definition, not a copy, and receives the module
    // as its first argument.
    OwnedRef function(PyCFunction_NewEx(&definition, module, module_name.get()));
    if (!function) {
        return false;
    }
    OwnedRef name(PyObject_GetAttrString(function.get(), "__name__"));
    return name && add_named(module, name.get(), function.get());
}

bool add_class(PyObject* module, PyObject* type) noexcept {
    // Null stands for a class whose creation failed with the error already pending, so the result
    // of ProcessWideType::get can be passed in directly.
    if (type == nullptr) {
        return false;
    }
    OwnedRef name(PyObject_GetAttrString(type, "__name__"));
    return name && add_named(module, name.get(), type);
}

PyObject* ProcessWideType::get() noexcept {
    // Registration runs holding the interpreter lock and never releases it, so the first
    // creation cannot race with another.
    if (type_ == nullptr) {
        // On failure type_ stays null and a later call tries again. On success this object keeps
        // the reference, and callers only borrow it.
        type_ = PyType_FromSpec(&spec_);
    }
    return type_;
}

}  // namespace tovra::platform::cpython
