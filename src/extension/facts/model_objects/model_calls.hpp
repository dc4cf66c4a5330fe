#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "extension/facts/model_objects/model_types.hpp"
#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/python.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts::model_objects {

using platform::cpython::OwnedRef;

// A model object: `type` called with the positional arguments that `build...` make, in order.
// The first build that fails (null, with its Python error set) ends the call before any later
// build runs, so no further Python code runs after a failure; a null `type` (a failed fetch)
// gives null at once.
template <class... Build>
OwnedRef call_model(PyObject* type, Build&&... build) {
    std::array<OwnedRef, sizeof...(Build)> arguments;
    std::size_t built = 0;
    const auto add = [&](auto& make) {
        arguments[built] = make();
        return static_cast<bool>(arguments[built++]);
    };
    if (type == nullptr || !(add(build) && ...)) {
        return {};
    }
    std::array<PyObject*, sizeof...(Build)> objects;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        objects[i] = arguments[i].get();
    }
    return OwnedRef(PyObject_Vectorcall(type, objects.data(), objects.size(), nullptr));
}

// The tuple of one model object per row, in row order, each made by `build(type, row)`. Null at
// the first failure, with its Python error set.
template <class Rows, class Build>
OwnedRef record_tuple(PyObject* type, const Rows& rows, Build build) {
    std::vector<OwnedRef> records;
    records.reserve(rows.size());
    for (const auto& row : rows) {
        records.push_back(build(type, row));
        if (!records.back()) {
            return {};
        }
    }
    return platform::cpython::tuple_of(std::move(records));
}

// The same with the class `class_name`, fetched once, before the first row and also when there
// are none.
template <class Rows, class Build>
OwnedRef record_tuple(const char* class_name, const Rows& rows, Build build) {
    const OwnedRef type = model_type(class_name);
    if (!type) {
        return {};
    }
    return record_tuple(type.get(), rows, build);
}

}  // namespace tovra::extension::facts::model_objects
