#include "extension/batch/execution_batch_object.hpp"

#include <memory>

#include "extension/binding/value_object.hpp"
#include "platform/cpython/module_building.hpp"

namespace tovra::extension::batch {
namespace {

using native::batch::NativeExecutionBatch;

using SharedBatch = std::shared_ptr<const NativeExecutionBatch>;

PyType_Slot kBatchSlots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(binding::value_dealloc<SharedBatch>)},
    {0, nullptr},
};

PyType_Spec kBatchSpec = {
    "tovra._native.NativeExecutionBatch",
    static_cast<int>(sizeof(binding::ValueObject<SharedBatch>)),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE,
    kBatchSlots,
};

platform::cpython::ProcessWideType batch_type(kBatchSpec);

}  // namespace

PyObject* execution_batch_type() noexcept {
    return batch_type.get();
}

platform::cpython::OwnedRef new_batch_object(SharedBatch batch) noexcept {
    return binding::new_value_object(execution_batch_type(), std::move(batch));
}

bool to_execution_batch(PyObject* object, SharedBatch& out) noexcept {
    return binding::held_value<SharedBatch>(object, execution_batch_type(), "NativeExecutionBatch",
                                            out);
}

}  // namespace tovra::extension::batch
