#pragma once

#include <string_view>

#include "facts/mapping/detail/input.hpp"
#include "facts/mapping/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::mapping::detail {

// The row of a module-level class: its line (where its span starts, the `class` keyword), its
// positional bases, and outside declaration mode its attributes.
//
// Class body attributes: the names annotated by statements of the class body (the last
// annotation wins), unless a statement of the body (a method's body included) binds the name
// otherwise, before or after.
//
// Self attributes: the attributes set on `self` by statements standing directly in the bodies of
// the class's methods, as `self.x: T` (the annotation) or `self.x = Callee(...)` (the callee),
// when every store to that attribute through `self` in the methods has one and the same shape;
// any other store (in a block, with another value, several targets, `del`) drops it.
MappingClassRow class_row(const platform::python_syntax::ClassDef& definition, Input& input,
                          bool declarations_only);

}  // namespace tovra::facts::mapping::detail
