#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/python.hpp"

namespace tovra::platform::cpython {

// Builders of Python result values. Each returns a new reference, or null with a Python error set.

// A str from UTF-8 (strict: the text must be valid UTF-8).
OwnedRef new_str(std::string_view utf8);
// A str from UTF-8 that may hold encoded lone surrogates ("surrogatepass").
OwnedRef new_str_surrogates(std::string_view utf8);
OwnedRef new_bytes(std::string_view bytes);
// A str from operating-system bytes (a path or a name), decoded as Python decodes file names: the
// file-system encoding with "surrogateescape", so that bytes that are not UTF-8 survive.
OwnedRef new_fs_str(std::string_view bytes);
OwnedRef new_int(std::uint64_t value);
OwnedRef new_int_signed(std::int64_t value);
OwnedRef new_float(double value);
OwnedRef new_bool(bool value);
// A new reference to None.
OwnedRef none();

// A tuple / list of the items, created only when every item exists: a null item (a failed
// build) gives null, with that item's error still pending.
OwnedRef tuple_of(std::vector<OwnedRef> items);
OwnedRef list_of(std::vector<OwnedRef> items);

// The tuple of a fixed number of items, as tuple_of: tuple_of_items(new_str(a), new_int(b)).
template <class... Items>
OwnedRef tuple_of_items(Items&&... items) {
    std::vector<OwnedRef> list;
    list.reserve(sizeof...(items));
    (list.push_back(std::forward<Items>(items)), ...);
    return tuple_of(std::move(list));
}

// Calls the callable with positional arguments only. A null argument gives null.
OwnedRef call(PyObject* callable, std::initializer_list<PyObject*> arguments);

// Imports the module by its dotted name and reads one attribute.
OwnedRef import_attribute(const char* module, const char* attribute);

}  // namespace tovra::platform::cpython
