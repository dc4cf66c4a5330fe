/*
 * Turns a Function row into the method definition that CPython registers.
 */
#include "extension/binding/function.hpp"

namespace tovra::extension::binding {

PyMethodDef method_definition(const Function& function) noexcept {
    // Set only for a signature of arity 0; otherwise binding::function leaves it null and sets
    // fast.
    if (function.no_arguments != nullptr) {
        return platform::cpython::no_argument_function(function.name, function.no_arguments,
                                                       function.text_signature);
    }
    return platform::cpython::fast_function(function.name, function.fast, function.text_signature);
}

}  // namespace tovra::extension::binding
