#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "native/cache/models.hpp"
#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/python.hpp"

namespace tovra::extension::cache::detail {

// Builds the Python objects of record payloads (None, bool, int, str, list, dict), making once
// what payloads repeat. A record of a project's findings holds hundreds of thousands of objects
// with the same few keys (a finding's code, column, line, message, path and remediation) whose
// texts repeat from one to the next (a file's path, a code): each key is made one interned str;
// each set of keys one model dict, which every object of those keys copies (its table made at its
// final size, the keys' hashes kept) and fills in place; and a short text equal to the one the
// previous object of those keys held under the same key is that same str again. One builder
// serves one conversion under the interpreter lock; the objects it makes are the caller's.
class PayloadObjects {
  public:
    PayloadObjects();
    PayloadObjects(const PayloadObjects&) = delete;
    PayloadObjects& operator=(const PayloadObjects&) = delete;
    ~PayloadObjects();

    // A new reference to the object of the value; null with the Python error set.
    PyObject* build(const native::cache::CanonicalValue& value);

  private:
    struct Shape;

    PyObject* object(const native::cache::CanonicalValue::Object& members);
    PyObject* plain_object(const native::cache::CanonicalValue::Object& members);
    PyObject* shaped_object(Shape& shape, const native::cache::CanonicalValue::Object& members);
    PyObject* member_value(Shape& shape, std::size_t slot,
                           const native::cache::CanonicalValue& value);
    // A borrowed reference to the interned str of a key; null with the Python error set.
    PyObject* key(std::string_view text);
    // The shape of the members' keys; null when they have none worth keeping (a key given twice,
    // too many keys or shapes) or when making it failed (with the Python error set).
    Shape* shape_of(const native::cache::CanonicalValue::Object& members);

    std::unordered_map<std::string, platform::cpython::OwnedRef> keys_;
    std::unordered_map<std::string, std::unique_ptr<Shape>> shapes_;  // by keys joined with NUL
    Shape* last_shape_ = nullptr;
};

}  // namespace tovra::extension::cache::detail
