/*
 * Defines the extension module and fills it through multi-phase initialisation. The exported entry
 * point returns only the definition; the import machinery then creates the module and runs the
 * execution slot, which calls _native to register everything.
 */
#include "native/extension/main/register_module.hpp"

#include <array>

#include "facts/extension/main/register_module.hpp"
#include "native/extension/detail/cache/register_cache_functions.hpp"
#include "native/extension/detail/evaluation/batch_objects.hpp"
#include "native/extension/detail/evaluation/execution_planning.hpp"
#include "native/extension/detail/memory/register_memory_functions.hpp"
#include "platform/cpython/boundary.hpp"
#include "platform/cpython/module_building.hpp"

namespace tovra::native::extension::main {
namespace {

namespace cpython = platform::cpython;

// The batch functions, registered right after `NativeExecutionBatch`, in this order.
std::array<PyMethodDef, 3> kBatchFunctions = {
    cpython::fast_function("select_native_execution_files",
                           detail::evaluation::select_native_execution_files,
                           "select_native_execution_files(paths, includes, excludes)\n--\n\n"),
    cpython::fast_function("plan_native_execution_owners",
                           detail::evaluation::plan_native_execution_owners,
                           "plan_native_execution_owners(targets, rules)\n--\n\n"),
    cpython::fast_function("partition_native_execution_targets",
                           detail::evaluation::partition_native_execution_targets,
                           "partition_native_execution_targets(ordered_paths, work_paths)\n--\n\n"),
};

// A slot reports through an int, so the bool of _native is translated: true becomes 0 and false
// becomes -1.
int module_exec(PyObject* module) {
    return cpython::guarded_status([module] {
        if (module == nullptr) {
            return -1;
        }
        // The registration calls below work on a module object, so any other object is refused
        // with a TypeError first.
        if (!PyModule_Check(module)) {
            cpython::raise_type_error("the execution slot was not given a module");
            return -1;
        }
        return _native(module) ? 0 : -1;
    });
}

// CPython reads the slots up to the zero entry, which therefore has to stay last.
PyModuleDef_Slot kSlots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(module_exec)},
    // The classes are process-wide, so the module cannot live in several interpreters at once.
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
    {0, nullptr},
};

// The 0 is the size of the per-module state, which multi-phase initialisation requires to be
// non-negative. The method table is null because functions are added by the execution slot.
PyModuleDef kModuleDefinition = {
    PyModuleDef_HEAD_INIT,
    "_native",
    "Register Tovra's private native Python module.",
    0,
    nullptr,
    kSlots,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

bool _native(PyObject* module) noexcept {
    return facts::extension::main::register_fact_functions(module) &&
           cpython::add_class(module, detail::evaluation::execution_batch_type()) &&
           cpython::add_functions(module, kBatchFunctions) &&
           detail::cache::register_cache_functions(module) &&
           detail::memory::register_memory_functions(module);
}

}  // namespace tovra::native::extension::main

// No registration happens here; a failure to register therefore surfaces later, when the execution
// slot runs.
PyMODINIT_FUNC PyInit__native(void) {
    return PyModuleDef_Init(&tovra::native::extension::main::kModuleDefinition);
}
