#include "extension/batch/execution_batch_object.hpp"

#include <memory>

#include "extension/binding/value_object.hpp"
#include "platform/cpython/boundary.hpp"
#include "platform/interruption/interruption.hpp"

namespace tovra::extension::batch {
namespace {

using native::batch::NativeExecutionBatch;

using SharedBatch = std::shared_ptr<const NativeExecutionBatch>;

// The object goes first; a large batch it held alone is then taken apart on the worker pool, with
// the interpreter lock released meanwhile: no code may wait for the pool while it holds the lock
// (a pool worker may be busy with the items of a call that waits for the lock). The batch holds
// no Python object. Every batch object holds a batch made non-const
// (plan_native_execution_batch makes them), so the last share may take it apart.
void batch_dealloc(PyObject* self) {
    auto batch = std::const_pointer_cast<NativeExecutionBatch>(
        std::move(binding::as_value_object<SharedBatch>(self)->value));
    binding::value_dealloc<SharedBatch>(self);
    if (!native::batch::released_on_pool(batch)) {
        return;  // a small batch, or another share remains: dropped here
    }
    const platform::cpython::ReleasedLock released;
    const platform::interruption::Current unwatched(nullptr);  // freeing is never cut short
    try {
        native::batch::release_execution_batch(std::move(batch));
    } catch (...) {
        // Whatever the pool did not free went with the last share, on this thread.
    }
}

binding::ValueClass<SharedBatch> batch_class("tovra._native.NativeExecutionBatch", nullptr,
                                            batch_dealloc);

}  // namespace

PyObject* execution_batch_type() noexcept {
    return batch_class.type();
}

platform::cpython::OwnedRef new_batch_object(SharedBatch batch) noexcept {
    return batch_class.wrap(std::move(batch));
}

bool to_execution_batch(PyObject* object, SharedBatch& out) noexcept {
    return batch_class.unwrap(object, out);
}

}  // namespace tovra::extension::batch
