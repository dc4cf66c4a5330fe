#pragma once

#include "facts/mapping/models.hpp"
#include "platform/cpython/owned_ref.hpp"

namespace tovra::extension::facts {

// The mapping index as plain Python values: (runtime imports, type-checking imports, functions,
// classes), every row a tuple of its fields in order, every sequence a tuple except the `parts`
// of an expression and the `assigned_names` of a statement, which are lists of str. Null at the
// first failure, with its Python error set; nothing built before it is kept. Needs the
// interpreter lock.
platform::cpython::OwnedRef mapping_rows_object(const tovra::facts::mapping::MappingRows& rows);

}  // namespace tovra::extension::facts
