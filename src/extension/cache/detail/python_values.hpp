#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/cache/models.hpp"
#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/python.hpp"
#include "platform/cpython/str_in_place.hpp"

namespace tovra::extension::cache::detail {

// A record payload from Python objects: None, bool, int (and subclasses, written with the
// integer's own decimal digits), str, list and dict with str keys (and their subclasses), nested
// at most as deep as a record holds. False with the Python error set: ValueError with the
// encoder's non-canonical message for anything else (floats, tuples, bytes, non-str keys, too
// deep), or the error Python raised (a str without UTF-8 form). A dict that changes while it is
// walked throws std::runtime_error, an internal fault.
bool canonical_from_python(PyObject* object, native::cache::CanonicalValue& out);

// The payload as new Python objects (None, bool, int, str, list, dict); null with the Python
// error set when building one failed (see PayloadObjects).
PyObject* value_to_python(const native::cache::CanonicalValue& value);
// A new list of the payloads' objects, in order, built by one PayloadObjects: what they repeat
// among them is made once.
PyObject* values_to_python(const std::vector<native::cache::CanonicalValue>& values);

// What building a str of a UTF-8 text needs to know of it beforehand: its largest byte, its
// number of characters (bytes that do not continue a character), and that number in each share of
// a megabyte of its bytes, in order (the last share may be shorter). Found without Python.
struct TextShape {
    unsigned char widest = 0;
    std::size_t characters = 0;
    std::vector<std::size_t> share_characters;
};
// The shape of the text (on the worker pool for texts of megabytes); no Python.
TextShape text_shape(std::string_view text);

// A str of UTF-8 text; null with the Python error set.
PyObject* text_to_python(std::string_view text);
// The same, given the text's shape, which can be found beforehand without the interpreter lock.
// A text of a megabyte or more is written into its str in place by the workers where the running
// interpreter allows it (platform/cpython/str_in_place.hpp), else decoded by Python.
PyObject* text_to_python(std::string_view text, const TextShape& shape);
// The same as under the interpreter `build` (for tests: another version than the running one).
PyObject* text_to_python(std::string_view text, const TextShape& shape,
                         const platform::cpython::InterpreterBuild& build);

// None for a miss, else the tuple (kind, payload, fingerprint); null with the Python error set.
PyObject* decoded_to_python(const std::optional<native::cache::DecodedRecord>& record);

// None, or a str of the text.
platform::cpython::OwnedRef optional_str(const std::optional<std::string>& text);

// A list of decoded_to_python of every record, in order.
PyObject* records_to_python(
    const std::vector<std::optional<native::cache::DecodedRecord>>& records);

// A new list of convert(item) for every item, in order; null with the Python error set when a
// conversion fails (convert answers a new reference or null).
template <class Items, class Convert>
PyObject* list_to_python(const Items& items, Convert&& convert) {
    platform::cpython::OwnedRef list(PyList_New(static_cast<Py_ssize_t>(items.size())));
    if (!list) {
        return nullptr;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        PyObject* item = convert(items[i]);
        if (item == nullptr || PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), item) < 0) {
            return nullptr;
        }
    }
    return list.release();
}

}  // namespace tovra::extension::cache::detail
