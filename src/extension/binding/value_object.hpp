#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "platform/cpython/conversions.hpp"
#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/python.hpp"

// The opaque Python classes whose instances hold one C++ value, such as a shared handle: the
// instance layout, its deallocation, and the two conversions. Each class states its own
// PyType_Spec with `sizeof(ValueObject<Value>)` and `value_dealloc<Value>` as its Py_tp_dealloc.
namespace tovra::extension::binding {

template <class Value>
struct ValueObject {
    PyObject ob_base;  // the object header (PyObject_HEAD)
    Value value;
};

template <class Value>
ValueObject<Value>* as_value_object(PyObject* object) noexcept {
    return reinterpret_cast<ValueObject<Value>*>(object);
}

template <class Value>
void value_dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    as_value_object<Value>(self)->value.~Value();
    auto free_object = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    free_object(self);
    Py_DECREF(type);
}

// A new instance of the class (null: a Python error is set) holding the value, which must move
// without throwing.
template <class Value>
platform::cpython::OwnedRef new_value_object(PyObject* type, Value value) noexcept {
    static_assert(std::is_nothrow_move_constructible_v<Value>);
    if (type == nullptr) {
        return {};
    }
    auto* python_type = reinterpret_cast<PyTypeObject*>(type);
    auto allocate = reinterpret_cast<allocfunc>(PyType_GetSlot(python_type, Py_tp_alloc));
    platform::cpython::OwnedRef object(allocate(python_type, 0));
    if (object) {
        new (&as_value_object<Value>(object.get())->value) Value(std::move(value));
    }
    return object;
}

// The value an instance of the class holds, copied into `out`; false with TypeError "'<type>'
// object is not an instance of '<class name>'" for any other object.
template <class Value, class Out>
bool held_value(PyObject* object, PyObject* type, const char* class_name, Out& out) noexcept {
    if (type == nullptr) {
        return false;
    }
    if (!PyObject_TypeCheck(object, reinterpret_cast<PyTypeObject*>(type))) {
        platform::cpython::raise_not_instance(object, class_name);
        return false;
    }
    out = as_value_object<Value>(object)->value;
    return true;
}

}  // namespace tovra::extension::binding
