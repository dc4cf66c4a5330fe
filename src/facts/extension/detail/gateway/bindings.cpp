#include "facts/extension/detail/gateway/bindings.hpp"

#include "platform/cpython/boundary.hpp"

namespace tovra::facts::extension::detail::gateway {

namespace cpython = platform::cpython;

PyObject* backend_version(PyObject*, PyObject*) {
    return cpython::guarded([] { return PyUnicode_FromString("0.1.0"); });
}

}  // namespace tovra::facts::extension::detail::gateway
