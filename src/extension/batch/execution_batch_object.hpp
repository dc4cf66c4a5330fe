#pragma once

#include <memory>

#include "native/batch/execution_batch.hpp"
#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/python.hpp"

namespace tovra::extension::batch {

// The Python class `NativeExecutionBatch`: opaque, no docstring, not instantiable from Python,
// not subclassable. Created once per process on first use; returns a borrowed reference, or
// null with a Python error set.
PyObject* execution_batch_type() noexcept;

// A new `NativeExecutionBatch` object sharing the batch; null with a Python error set.
platform::cpython::OwnedRef new_batch_object(
    std::shared_ptr<const native::batch::NativeExecutionBatch> batch) noexcept;

// The batch that a `NativeExecutionBatch` object holds, shared into `out`; false with TypeError
// set when the object is anything else.
bool to_execution_batch(PyObject* object,
                        std::shared_ptr<const native::batch::NativeExecutionBatch>& out) noexcept;

}  // namespace tovra::extension::batch
