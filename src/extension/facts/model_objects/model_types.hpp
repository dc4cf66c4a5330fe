#pragma once

#include <string_view>

#include "platform/cpython/owned_ref.hpp"

// How the fact functions reach the front end's model classes. Nothing is cached: every lookup
// imports the module anew (a module-cache hit once it is loaded) and reads the attribute, so a
// replaced class is seen at once.
namespace tovra::extension::facts::model_objects {

using platform::cpython::OwnedRef;

// The class `name` of `tovra.analysis.models`; null with the Python error set.
OwnedRef model_type(const char* name);

// The member of the enumeration `type_name` of `tovra.analysis.types` whose value is `value`:
// the class called with the value as a str. Null with the Python error set.
OwnedRef type_member(const char* type_name, std::string_view value);

}  // namespace tovra::extension::facts::model_objects
