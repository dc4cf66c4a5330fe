#pragma once

#include <string>
#include <utility>
#include <vector>

#include "memory/engine/models.hpp"
#include "platform/cpython/conversions.hpp"
#include "platform/cpython/python.hpp"

namespace tovra::extension::memory::detail {

// Argument conversions of the memory functions. Each copies the value out of the object and
// returns false with the Python exception set when the object cannot be taken.

// A path: a str, or a path-like object whose file-system path is a str (bytes are refused),
// encoded with the interpreter's file-system encoding and error handler.
bool to_path(PyObject* object, std::string& out) noexcept;

// A str (subclasses included) as UTF-8; lone surrogates raise UnicodeEncodeError.
bool to_text(PyObject* object, std::string& out) noexcept;

// True or False exactly, or a NumPy boolean scalar through its truth value; anything else (0
// and 1 included) raises TypeError.
bool to_flag(PyObject* object, bool& out) noexcept;

// The items of a sequence, each converted by `element(item, value)`, in iteration order. A str
// is refused (it is not a list of names); otherwise the object must pass the interpreter's
// sequence test or be a collections.abc.Sequence. Its length is never asked for.
template <class T, class Element>
bool to_sequence(PyObject* object, std::vector<T>& out, Element&& element) noexcept;

// A list of str.
bool to_text_list(PyObject* object, std::vector<std::string>& out) noexcept;

// The request tuple of a graph walk: (selector, direction, relationships, depth, max_nodes,
// max_edges, include_archived), a tuple (subclasses included) of exactly seven items converted
// in order as text, text, list of text, count, count, count and flag. The direction and the
// relationship names are returned as given; the caller maps them.
struct GraphRequestArguments {
    std::string selector;
    std::string direction;
    std::vector<std::string> relationships;
    std::uint64_t depth = 0;
    std::uint64_t max_nodes = 0;
    std::uint64_t max_edges = 0;
    bool include_archived = false;
};
bool to_graph_request(PyObject* object, GraphRequestArguments& out) noexcept;

// Checks that the object may be taken as a sequence (see to_sequence); false with TypeError.
bool check_sequence_argument(PyObject* object) noexcept;

template <class T, class Element>
bool to_sequence(PyObject* object, std::vector<T>& out, Element&& element) noexcept {
    return check_sequence_argument(object) &&
           platform::cpython::collect_items(object, out, std::forward<Element>(element));
}

}  // namespace tovra::extension::memory::detail
