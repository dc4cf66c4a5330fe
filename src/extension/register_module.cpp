/*
 * Hands the interpreter a static module definition; the interpreter then creates the module and
 * runs its execution slot, which passes it to _native to be filled.
 */
#include "extension/register_module.hpp"

#include "extension/registration.hpp"
#include "platform/cpython/boundary.hpp"

namespace tovra::extension {
namespace {

namespace cpython = platform::cpython;

int module_exec(PyObject* module) {
    return cpython::guarded_status([module] {
        if (module == nullptr) {
            return -1;
        }
        if (!PyModule_Check(module)) {
            cpython::raise_type_error("the execution slot was not given a module");
            return -1;
        }
        // _native leaves its Python error set when it returns false, so -1 alone reports the
        // failure.
        return _native(module) ? 0 : -1;
    });
}

PyModuleDef_Slot kSlots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(module_exec)},
    // The classes are process-wide, so the module cannot live in several interpreters at once.
    {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
    {0, nullptr},
};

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

}  // namespace tovra::extension

PyMODINIT_FUNC PyInit__native(void) {
    // Returns the definition, not a finished module: functions and classes appear only once the
    // slot runs.
    return PyModuleDef_Init(&tovra::extension::kModuleDefinition);
}
