#pragma once

#include <array>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/cpython/conversions.hpp"
#include "platform/cpython/module_building.hpp"
#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/python.hpp"

// The opaque Python classes whose instances hold one C++ value, such as a shared handle: the
// instance layout, its deallocation, the two conversions, and `ValueClass`, the class itself.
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

// The class of a value: not instantiable from Python, not subclassable, no instance dictionary
// and no weak references; created once per process, on first use. A static object, named by its
// qualified name ("tovra._native.ProgramHandle"), with its docstring or none, and its
// deallocation (which ends with value_dealloc).
template <class Value>
class ValueClass {
  public:
    explicit ValueClass(const char* qualified_name, const char* doc = nullptr,
                        void (*dealloc)(PyObject*) = value_dealloc<Value>) noexcept
        : name_(std::strrchr(qualified_name, '.') + 1),
          slots_{{{Py_tp_dealloc, reinterpret_cast<void*>(dealloc)},
                  {doc != nullptr ? Py_tp_doc : 0, const_cast<char*>(doc)},
                  {0, nullptr}}},
          spec_{qualified_name, static_cast<int>(sizeof(ValueObject<Value>)), 0,
                Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE,
                slots_.data()},
          type_(spec_) {}
    ValueClass(const ValueClass&) = delete;
    ValueClass& operator=(const ValueClass&) = delete;

    // The class: a borrowed reference, or null with a Python error set.
    PyObject* type() noexcept { return type_.get(); }

    // A new instance holding the value (see new_value_object).
    platform::cpython::OwnedRef wrap(Value value) noexcept {
        return new_value_object(type(), std::move(value));
    }

    // The value an instance holds (see held_value).
    template <class Out>
    bool unwrap(PyObject* object, Out& out) noexcept {
        return held_value<Value>(object, type(), name_, out);
    }

  private:
    const char* name_;
    std::array<PyType_Slot, 3> slots_;
    PyType_Spec spec_;
    platform::cpython::ProcessWideType type_;
};

}  // namespace tovra::extension::binding
