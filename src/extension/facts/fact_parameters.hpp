#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>

#include "extension/binding/function.hpp"
#include "extension/facts/model_objects/model_table.hpp"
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

// A fact function's name, as a template argument.
template <std::size_t N>
struct FactName {
    char text[N];
    constexpr FactName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

// The signature of the fact function `name`: (handle, path).
template <FactName name>
inline constexpr binding::Signature kFactSignature{name.text, kHandle, kPath};

// The fact function `name`, whose body takes the program and the path.
template <FactName name, auto body>
constexpr binding::Function fact_function() {
    return binding::function<kFactSignature<name>, body>();
}

// The body of a fact function that answers one conversion (a model_objects converter, such as
// `records<kCommentFact>`) of what `rows` reads of the program: an accessor `<family>_rows`, or a
// function of the program.
template <auto rows, const auto& convert>
platform::cpython::OwnedRef converted_rows(const tovra::facts::program::ProgramHandle& program,
                                           PyObject* path) {
    return convert(std::invoke(rows, program), model_objects::Context{path});
}

// The fact function `name` with such a body:
//
//     constinit const binding::Function comment_facts =
//         fact_function<"comment_facts", &ProgramHandle::comment_rows, records<kCommentFact>>();
template <FactName name, auto rows, const auto& convert>
constexpr binding::Function fact_function() {
    return binding::function<kFactSignature<name>, converted_rows<rows, convert>>();
}

}  // namespace tovra::extension::facts
