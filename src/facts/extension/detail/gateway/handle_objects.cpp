#include "facts/extension/detail/gateway/handle_objects.hpp"

#include <memory>

#include "platform/cpython/module_building.hpp"

namespace tovra::facts::extension {
struct ProgramData;
}

namespace tovra::facts::extension::detail::gateway {
namespace {

// The Python object: one shared reference to the program's data.
struct HandleObject {
    PyObject_HEAD
    std::shared_ptr<const ProgramData> data;
};

void handle_dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    reinterpret_cast<HandleObject*>(self)->data.~shared_ptr();
    auto free_object = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    free_object(self);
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

PyObject* program_handle_type() noexcept { return handle_type.get(); }

}  // namespace tovra::facts::extension::detail::gateway
