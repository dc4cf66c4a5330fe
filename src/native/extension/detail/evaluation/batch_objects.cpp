/*
 * Defines the Python class that carries a planned batch as an opaque handle, holding a share of
 * its ownership.
 */
#include "native/extension/detail/evaluation/batch_objects.hpp"

#include <memory>

#include "platform/cpython/module_building.hpp"

namespace tovra::native::rules {
struct NativeExecutionBatch;
}

namespace tovra::native::extension::detail::evaluation {
namespace {

// The Python object: one shared reference to a planned batch.
struct BatchObject {
    PyObject_HEAD
    std::shared_ptr<const rules::NativeExecutionBatch> batch;
};

void batch_dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    // Python frees raw memory and runs no C++ destructor, so the share is given up by hand before
    // the memory goes.
    reinterpret_cast<BatchObject*>(self)->batch.~shared_ptr();
    auto free_object = reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free));
    free_object(self);
    // An instance of a heap type owns a reference to its type; it is dropped last, as the type
    // supplied the free function.
    Py_DECREF(type);
}

PyType_Slot kBatchSlots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(batch_dealloc)},
    {0, nullptr},
};

PyType_Spec kBatchSpec = {
    "tovra._native.NativeExecutionBatch",
    static_cast<int>(sizeof(BatchObject)),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE,
    kBatchSlots,
};

platform::cpython::ProcessWideType batch_type(kBatchSpec);

}  // namespace

PyObject* execution_batch_type() noexcept { return batch_type.get(); }

}  // namespace tovra::native::extension::detail::evaluation
