#include "native/extension/detail/cache/register_cache_functions.hpp"

#include <array>

#include "platform/cpython/module_building.hpp"

namespace tovra::native::extension::detail::cache {
namespace {

namespace cpython = platform::cpython;

// The registration table: the module's `__all__` lists these names in this order.
std::array<PyMethodDef, 0> kCacheFunctions = {};

}  // namespace

bool register_cache_functions(PyObject* module) noexcept {
    return cpython::add_functions(module, kCacheFunctions);
}

}  // namespace tovra::native::extension::detail::cache
