#include "platform/cpython/arguments.hpp"

#include <string>

#include "platform/cpython/errors.hpp"

namespace tovra::platform::cpython {
namespace {

std::string call_name(const char* function) { return std::string(function) + "()"; }

// The index of the parameter named by the keyword, or -1.
Py_ssize_t parameter_index(std::span<const char* const> parameters, PyObject* keyword) noexcept {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (PyUnicode_CompareWithASCIIString(keyword, parameters[i]) == 0) {
            return static_cast<Py_ssize_t>(i);
        }
    }
    return -1;
}

std::string keyword_text(PyObject* keyword) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(keyword, &size);
    if (data == nullptr) {
        PyErr_Clear();
        return "?";
    }
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

bool bind_arguments(const char* function, std::span<const char* const> parameters,
                    PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    std::span<PyObject*> bound) noexcept {
    try {
        const auto count = static_cast<Py_ssize_t>(parameters.size());
        const Py_ssize_t keywords = kwnames == nullptr ? 0 : PyTuple_Size(kwnames);
        if (keywords < 0) {
            return false;
        }
        if (nargs + keywords > count) {
            raise_type_error(call_name(function) + " takes at most " + std::to_string(count) +
                             " argument" + (count == 1 ? "" : "s") + " (" +
                             std::to_string(nargs + keywords) + " given)");
            return false;
        }
        for (std::size_t i = 0; i < bound.size(); ++i) {
            bound[i] = i < static_cast<std::size_t>(nargs) ? args[i] : nullptr;
        }
        for (Py_ssize_t k = 0; k < keywords; ++k) {
            PyObject* keyword = PyTuple_GetItem(kwnames, k);
            if (keyword == nullptr) {
                return false;
            }
            const Py_ssize_t index = parameter_index(parameters, keyword);
            if (index < 0) {
                raise_type_error("'" + keyword_text(keyword) + "' is an invalid keyword argument for " +
                                 call_name(function));
                return false;
            }
            if (bound[static_cast<std::size_t>(index)] != nullptr) {
                raise_type_error("argument for " + call_name(function) + " given by name ('" +
                                 parameters[static_cast<std::size_t>(index)] + "') and position (" +
                                 std::to_string(index + 1) + ")");
                return false;
            }
            bound[static_cast<std::size_t>(index)] = args[nargs + k];
        }
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            if (bound[i] == nullptr) {
                raise_type_error(call_name(function) + " missing required argument '" +
                                 parameters[i] + "' (pos " + std::to_string(i + 1) + ")");
                return false;
            }
        }
        return true;
    } catch (...) {
        PyErr_NoMemory();
        return false;
    }
}

}  // namespace tovra::platform::cpython
