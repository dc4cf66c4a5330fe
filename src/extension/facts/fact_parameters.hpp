#pragma once

#include "extension/binding/function.hpp"
#include "extension/facts/program_handle_object.hpp"
#include "facts/program/program_handle.hpp"

// The parameters of every fact function `<family>_facts(handle, path)`: `handle` must be a
// ProgramHandle (TypeError noted "while processing 'handle'"); `path` is never looked at, and the
// converters pass the caller's object on unchanged into every location they build. A fact
// function runs holding the interpreter lock throughout, a first extraction included.
namespace tovra::extension::facts {

inline constexpr binding::Parameter<tovra::facts::program::ProgramHandle> kHandle{
    "handle", to_program_handle};
inline constexpr binding::Parameter<PyObject*> kPath = binding::object_parameter("path");

}  // namespace tovra::extension::facts
