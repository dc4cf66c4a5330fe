/*
 * Finds the Python classes behind the facts by name, and turns a string value into an enumeration
 * member by calling its class.
 */
#include "extension/facts/model_objects/model_types.hpp"

#include "platform/cpython/values.hpp"

namespace tovra::extension::facts::model_objects {

namespace cpython = platform::cpython;

OwnedRef model_type(const char* name) {
    return cpython::import_attribute("tovra.analysis.models", name);
}

OwnedRef type_member(const char* type_name, std::string_view value) {
    OwnedRef type = cpython::import_attribute("tovra.analysis.types", type_name);
    if (!type) {
        return type;
    }
    // Calling an Enum class with a value looks up the existing member; it does not create one.
    OwnedRef text = cpython::new_str(value);
    return cpython::call(type.get(), {text.get()});
}

}  // namespace tovra::extension::facts::model_objects
