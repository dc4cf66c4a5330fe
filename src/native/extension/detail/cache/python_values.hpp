#pragma once

#include <optional>

#include "native/cache/models.hpp"
#include "platform/cpython/python.hpp"

namespace tovra::native::extension::detail::cache {

// A record payload from Python objects: None, bool, int (and subclasses, written with the
// integer's own decimal digits), str, list and dict with str keys (and their subclasses), nested
// at most as deep as a record holds. False with the Python error set: ValueError with the
// encoder's non-canonical message for anything else (floats, tuples, bytes, non-str keys, too
// deep), or the error Python raised (a str without UTF-8 form). A dict that changes while it is
// walked throws std::runtime_error, an internal fault.
bool canonical_from_python(PyObject* object, native::cache::CanonicalValue& out);

// The payload as new Python objects (None, bool, int, str, list, dict); null with the Python
// error set when building one failed.
PyObject* value_to_python(const native::cache::CanonicalValue& value);

// None for a miss, else the tuple (kind, payload, fingerprint); null with the Python error set.
PyObject* decoded_to_python(const std::optional<native::cache::DecodedRecord>& record);

}  // namespace tovra::native::extension::detail::cache
