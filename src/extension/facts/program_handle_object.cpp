#include "extension/facts/program_handle_object.hpp"

#include "extension/binding/value_object.hpp"
#include "platform/cpython/module_building.hpp"

namespace tovra::extension::facts {
namespace {

char kHandleDoc[] = "One shareable parsed Python module retained for repeated fact extraction.";

PyType_Slot kHandleSlots[] = {
    {Py_tp_doc, kHandleDoc},
    {Py_tp_dealloc, reinterpret_cast<void*>(binding::value_dealloc<ProgramHandle>)},
    {0, nullptr},
};

PyType_Spec kHandleSpec = {
    "tovra._native.ProgramHandle",
    static_cast<int>(sizeof(binding::ValueObject<ProgramHandle>)),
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
    // Copying a handle only shares its data: it cannot throw.
    return binding::new_value_object(program_handle_type(), handle);
}

bool to_program_handle(PyObject* object, std::optional<ProgramHandle>& out) noexcept {
    return binding::held_value<ProgramHandle>(object, program_handle_type(), "ProgramHandle", out);
}

}  // namespace tovra::extension::facts
