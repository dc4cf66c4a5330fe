#include "native/extension/detail/memory/register_memory_functions.hpp"

#include <array>

#include "platform/cpython/module_building.hpp"

namespace tovra::native::extension::detail::memory {
namespace {

namespace cpython = platform::cpython;

// The registration table: the module's `__all__` lists these names in this order.
std::array<PyMethodDef, 0> kMemoryFunctions = {};

}  // namespace

bool register_memory_functions(PyObject* module) noexcept {
    return cpython::add_functions(module, kMemoryFunctions);
}

}  // namespace tovra::native::extension::detail::memory
