#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/cpython/arguments.hpp"
#include "platform/cpython/boundary.hpp"
#include "platform/cpython/conversions.hpp"
#include "platform/cpython/module_building.hpp"
#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/python.hpp"
#include "platform/result/result.hpp"

// How a Python-visible function is written: its signature stated once, as a name and a list of
// parameters, each with the converter that takes its argument from Python; a body that receives
// the converted arguments; and `function<Signature, body>()`, the registration row. The row's
// entry point binds the call's arguments, converts them in order (a failure gains the note
// "while processing '<parameter>'"), runs the body, and turns a C++ exception that escapes it
// into the fault exception. Its docstring is the text signature made from the same names.
//
//     constexpr binding::Signature kParseProgram{
//         "parse_program", source_parameter, u8_parameter("major"), u8_parameter("minor")};
//     OwnedRef parse(std::string_view source, std::uint8_t major, std::uint8_t minor) {...}
//     constinit const binding::Function parse_program = binding::function<kParseProgram, parse>();
namespace tovra::extension::binding {

// What an argument of type T is held in while the call runs: T itself, or an optional when T
// cannot be built empty (a converted argument is always there when the body runs).
template <class T>
using Storage = std::conditional_t<std::is_default_constructible_v<T>, T, std::optional<T>>;

// Takes one argument from Python into `out`: false with the Python error set.
template <class T>
using Converter = bool (*)(PyObject* object, Storage<T>& out);

// One parameter: its name and its converter.
template <class T>
struct Parameter {
    const char* name;
    Converter<T> convert;
};

// A parameter whose converter gives its type.
template <class T>
constexpr Parameter<T> parameter(const char* name, bool (*convert)(PyObject*, T&)) {
    return {name, convert};
}

// The caller's object itself (borrowed), passed on unchanged.
inline bool as_object(PyObject* object, PyObject*& out) noexcept {
    out = object;
    return true;
}
constexpr Parameter<PyObject*> object_parameter(const char* name) {
    return {name, as_object};
}

// A Python-visible function as the module registers it. Exactly one entry point is set: the
// fast calling convention with keywords, or none for a function without parameters.
struct Function {
    const char* name;
    const char* text_signature;  // the docstring: "name(p1, p2)\n--\n\n"
    platform::cpython::FastFunction fast = nullptr;
    platform::cpython::NoArgumentFunction no_arguments = nullptr;
};

// The registration row of a function: its docstring is its text signature alone, so Python
// reports `__text_signature__` and a `__doc__` of None.
PyMethodDef method_definition(const Function& function) noexcept;

// The parameters of one function, in order: every one positional-or-keyword and required.
template <class... T>
class Signature {
  public:
    static constexpr std::size_t arity = sizeof...(T);

    constexpr explicit Signature(const char* name, Parameter<T>... parameters)
        : name_(name), names_{parameters.name...}, converters_{parameters.convert...} {
        write_text_signature();
    }

    constexpr const char* name() const noexcept { return name_; }
    constexpr const char* text_signature() const noexcept { return text_signature_.data(); }

    // The call's arguments bound and converted in parameter order, or nothing with the Python
    // error set (TypeError for a call that does not fit the parameters).
    std::optional<std::tuple<Storage<T>...>> arguments(PyObject* const* args, Py_ssize_t nargs,
                                                       PyObject* kwnames) const {
        std::array<PyObject*, arity> bound{};
        if (!platform::cpython::bind_arguments(name_, names_, args, nargs, kwnames, bound)) {
            return std::nullopt;
        }
        std::optional<std::tuple<Storage<T>...>> values(std::in_place);
        if (!convert(bound, *values, std::index_sequence_for<T...>{})) {
            return std::nullopt;
        }
        return values;
    }

    // Calls `body` with the converted arguments.
    template <class Body>
    static decltype(auto) apply(Body&& body, std::tuple<Storage<T>...>& values) {
        return call(std::forward<Body>(body), values, std::index_sequence_for<T...>{});
    }

  private:
    template <std::size_t... I>
    bool convert(const std::array<PyObject*, arity>& bound, std::tuple<Storage<T>...>& values,
                 std::index_sequence<I...>) const {
        return (platform::cpython::convert_argument(
                    names_[I],
                    [&] { return std::get<I>(converters_)(bound[I], std::get<I>(values)); }) &&
                ...);
    }

    template <class Body, std::size_t... I>
    static decltype(auto) call(Body&& body, std::tuple<Storage<T>...>& values,
                               std::index_sequence<I...>) {
        return std::forward<Body>(body)(held<T>(std::get<I>(values))...);
    }

    template <class U>
    static U& held(Storage<U>& value) {
        if constexpr (std::is_same_v<Storage<U>, U>) {
            return value;
        } else {
            return *value;
        }
    }

    constexpr void write_text_signature() {
        std::size_t at = 0;
        const auto put = [&](const char* text) {
            for (; *text != '\0'; ++text) {
                if (at + 1 >= text_signature_.size()) {
                    text_signature_too_long();
                }
                text_signature_[at++] = *text;
            }
        };
        put(name_);
        put("(");
        for (std::size_t i = 0; i < arity; ++i) {
            put(i == 0 ? "" : ", ");
            put(names_[i]);
        }
        put(")\n--\n\n");
    }

    // Not constexpr: reaching it stops the compilation of an over-long signature.
    static void text_signature_too_long() {}

    const char* name_;
    std::array<const char*, arity> names_;
    std::tuple<Converter<T>...> converters_;
    std::array<char, 192> text_signature_{};
};

// What a body answers: a new reference, or null with the Python error set.
inline PyObject* released(platform::cpython::OwnedRef answer) noexcept {
    return answer.release();
}
inline PyObject* released(PyObject* answer) noexcept {
    return answer;
}

// The entry points made from a signature and a body.
template <const auto& signature, auto body>
PyObject* fast_entry(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames) noexcept {
    return platform::cpython::guarded([&]() -> PyObject* {
        auto arguments = signature.arguments(args, nargs, kwnames);
        if (!arguments) {
            return nullptr;
        }
        return released(signature.apply(body, *arguments));
    });
}

template <auto body>
PyObject* no_argument_entry(PyObject*, PyObject*) noexcept {
    return platform::cpython::guarded([]() -> PyObject* { return released(body()); });
}

// The function of a signature and a body.
template <const auto& signature, auto body>
constexpr Function function() {
    if constexpr (std::remove_cvref_t<decltype(signature)>::arity == 0) {
        return {signature.name(), signature.text_signature(), nullptr, &no_argument_entry<body>};
    } else {
        return {signature.name(), signature.text_signature(), &fast_entry<signature, body>,
                nullptr};
    }
}

// The answer of work that may fail: what `build` makes of its value, or null with the error that
// `raise` sets for its failure.
template <class Value, class Error, class Build, class Raise>
PyObject* answer(platform::result::Result<Value, Error>&& result, Build&& build, Raise&& raise) {
    if (!result) {
        std::forward<Raise>(raise)(result.error());
        return nullptr;
    }
    return released(std::forward<Build>(build)(std::move(result).value()));
}

}  // namespace tovra::extension::binding
