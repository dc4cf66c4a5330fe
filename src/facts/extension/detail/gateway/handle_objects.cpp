/*
 * Wraps a ProgramHandle in a Python object and gets it back out. new_handle_object allocates the
 * object and constructs the C++ member inside it, handle_dealloc undoes both, and
 * to_program_handle copies the member out after a type check.
 */
#include "facts/extension/detail/gateway/handle_objects.hpp"

#include <new>

#include "platform/cpython/conversions.hpp"
#include "platform/cpython/module_building.hpp"

namespace tovra::facts::extension::detail::gateway {
namespace {

// The Python object: one shared handle on the program.
struct HandleObject {
    // Must stay the first member: the interpreter and as_handle_object both use the object's
    // address as the address of this header.
    PyObject ob_base;  // the object header (PyObject_HEAD)
    ProgramHandle handle;
};

HandleObject* as_handle_object(PyObject* object) noexcept {
    return reinterpret_cast<HandleObject*>(object);
}

void handle_dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    // The interpreter knows nothing of the C++ member, so its destructor is called by hand, before
    // the memory goes; without it the share in the program would never be given up.
    as_handle_object(self)->handle.~ProgramHandle();
    auto free_object = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    free_object(self);
    // An instance of a heap type owns a reference to its type. It is dropped last, since the type
    // supplied the free function.
    Py_DECREF(type);
}

char kHandleDoc[] = "One shareable parsed Python module retained for repeated fact extraction.";

PyType_Slot kHandleSlots[] = {
    {Py_tp_doc, kHandleDoc},
    {Py_tp_dealloc, reinterpret_cast<void*>(handle_dealloc)},
    {0, nullptr},
};

PyType_Spec kHandleSpec = {
    "tovra._native.ProgramHandle",
    static_cast<int>(sizeof(HandleObject)),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE,
    kHandleSlots,
};

platform::cpython::ProcessWideType handle_type(kHandleSpec);

}  // namespace

PyObject* program_handle_type() noexcept {
    return handle_type.get();
}

platform::cpython::OwnedRef new_handle_object(const ProgramHandle& handle) noexcept {
    auto* type = reinterpret_cast<PyTypeObject*>(program_handle_type());
    if (type == nullptr) {
        return {};
    }
    auto allocate = reinterpret_cast<allocfunc>(PyType_GetSlot(type, Py_tp_alloc));
    platform::cpython::OwnedRef object(allocate(type, 0));
    if (object) {
        // Copying a handle only shares its data: it cannot throw.
        new (&as_handle_object(object.get())->handle) ProgramHandle(handle);
    }
    return object;
}

// On false `out` is unchanged. On success it holds its own share of the program, independent of
// the Python object's lifetime.
bool to_program_handle(PyObject* object, std::optional<ProgramHandle>& out) noexcept {
    PyObject* type = program_handle_type();
    if (type == nullptr) {
        return false;
    }
    if (!PyObject_TypeCheck(object, reinterpret_cast<PyTypeObject*>(type))) {
        platform::cpython::raise_not_instance(object, "ProgramHandle");
        return false;
    }
    out = as_handle_object(object)->handle;
    return true;
}

}  // namespace tovra::facts::extension::detail::gateway
