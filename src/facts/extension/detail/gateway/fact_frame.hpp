#pragma once

#include <optional>
#include <utility>

#include "facts/extension/detail/gateway/handle_objects.hpp"
#include "facts/extension/models/program_handle.hpp"
#include "platform/cpython/arguments.hpp"
#include "platform/cpython/boundary.hpp"
#include "platform/cpython/conversions.hpp"
#include "platform/cpython/owned_ref.hpp"

namespace tovra::facts::extension::detail::gateway {

// The frame of every fact function `name(handle, path)`: binds the two arguments, checks that
// `handle` is a ProgramHandle (TypeError noted "while processing 'handle'"), and returns what
// `convert(program, path)` builds. `path` is never looked at: converters pass the caller's object
// on unchanged. Everything runs holding the interpreter lock, a first extraction included.
template <class Convert>
PyObject* fact_function(const platform::cpython::Signature<2>& signature, PyObject* const* args,
                        Py_ssize_t nargs, PyObject* kwnames, Convert&& convert) noexcept {
    namespace cpython = platform::cpython;
    return cpython::guarded([&]() -> PyObject* {
        const auto bound = signature.bind(args, nargs, kwnames);
        std::optional<ProgramHandle> program;
        if (!bound || !cpython::convert_argument(signature.parameters[0], [&] {
                return to_program_handle((*bound)[0], program);
            })) {
            return nullptr;
        }
        cpython::OwnedRef result = std::forward<Convert>(convert)(*program, (*bound)[1]);
        return result.release();
    });
}

// A fact function's parameters.
inline platform::cpython::Signature<2> fact_signature(const char* name) {
    return {name, {"handle", "path"}};
}

}  // namespace tovra::facts::extension::detail::gateway
