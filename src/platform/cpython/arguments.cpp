/*
 * Matches the positional and keyword values of one call to a list of parameter names, leaving the
 * result as borrowed pointers in parameter order. Binding runs in a fixed sequence: count check,
 * positional values, keywords, then a search for gaps. A null slot means "not given yet"
 * throughout, which is how both doubled and missing arguments are found. The first mismatch goes
 * to a reporter that words the TypeError, and binding stops there.
 */
#include "platform/cpython/arguments.hpp"

#include <string>
#include <vector>

#include "platform/cpython/errors.hpp"

namespace tovra::platform::cpython {
namespace {

std::string call_name(const char* function) {
    return std::string(function) + "()";
}

// The index of the parameter named by the keyword, or -1.
Py_ssize_t parameter_index(std::span<const char* const> parameters, PyObject* keyword) noexcept {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (PyUnicode_CompareWithASCIIString(keyword, parameters[i]) == 0) {
            return static_cast<Py_ssize_t>(i);
        }
    }
    return -1;
}

// Copies the text because the UTF-8 buffer belongs to the keyword object. A name that cannot be
// encoded, such as one with a lone surrogate, becomes "?", and its encoding error is cleared so
// that the TypeError about the call can be raised instead.
std::string keyword_text(PyObject* keyword) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(keyword, &size);
    if (data == nullptr) {
        PyErr_Clear();
        return "?";
    }
    return std::string(data, static_cast<std::size_t>(size));
}

std::string plural(Py_ssize_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'": the interpreter's list of missing names.
std::string quoted_names(const std::vector<const char*>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            // The separator goes before each name but the first: with three names, index 1 gets ",
            // " and index 2 gets ", and ".
            text += names.size() == 2 ? " and " : (i + 1 == names.size() ? ", and " : ", ");
        }
        text += std::string("'") + names[i] + "'";
    }
    return text;
}

// The interpreter's own messages for calls that do not fit a parameter list, raised as TypeError.
struct Reporter {
    const char* function;
    std::span<const char* const> parameters;

    void surplus(Py_ssize_t given) const {
        const auto count = static_cast<Py_ssize_t>(parameters.size());
        // The noun follows the parameter count and the verb the given count: 0 and 1 give "takes 0
        // positional arguments but 1 was given".
        raise_type_error(call_name(function) + " takes " + plural(count, "positional argument") +
                         " but " + std::to_string(given) + (given == 1 ? " was" : " were") +
                         " given");
    }

    void unknown(PyObject* keyword) const {
        raise_type_error(call_name(function) + " got an unexpected keyword argument '" +
                         keyword_text(keyword) + "'");
    }

    void doubled(std::size_t index) const {
        raise_type_error(call_name(function) + " got multiple values for argument '" +
                         parameters[index] + "'");
    }

    void missing(std::span<PyObject*> bound) const {
        std::vector<const char*> names;
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            if (bound[i] == nullptr) {
                names.push_back(parameters[i]);
            }
        }
        const auto count = static_cast<Py_ssize_t>(names.size());
        raise_type_error(call_name(function) + " missing " + std::to_string(count) + " required " +
                         (count == 1 ? "positional argument: " : "positional arguments: ") +
                         quoted_names(names));
    }
};

}  // namespace

// `bound` needs a slot for each parameter, since keyword indexes and the final search use it
// unchecked. After a failure it may be partly filled; the references are borrowed, so there is
// nothing to release.
bool bind_arguments(const char* function, std::span<const char* const> parameters,
                    PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    std::span<PyObject*> bound) noexcept {
    try {
        const Reporter report{function, parameters};
        const auto count = static_cast<Py_ssize_t>(parameters.size());
        const Py_ssize_t keywords = kwnames == nullptr ? 0 : PyTuple_Size(kwnames);
        if (keywords < 0) {
            return false;
        }
        // Without this check, positional values beyond the last slot would be dropped silently by
        // the loop below.
        if (nargs > count) {
            report.surplus(nargs);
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
                report.unknown(keyword);
                return false;
            }
            // For parameters a and b, the call f(1, a=2) has already filled slot 0 from the
            // positional value, so the keyword a is reported as doubled.
            if (bound[static_cast<std::size_t>(index)] != nullptr) {
                report.doubled(static_cast<std::size_t>(index));
                return false;
            }
            // Keyword values follow the positional ones in `args`, in the order of `kwnames`.
            bound[static_cast<std::size_t>(index)] = args[nargs + k];
        }
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            if (bound[i] == nullptr) {
                report.missing(bound);
                return false;
            }
        }
        return true;
    } catch (...) {
        // Building a message can throw on allocation failure; letting that escape a noexcept
        // function would end the process.
        PyErr_NoMemory();
        return false;
    }
}

}  // namespace tovra::platform::cpython
