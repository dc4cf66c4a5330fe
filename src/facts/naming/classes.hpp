#pragma once

#include "platform/python_syntax/tree.hpp"

// What a class is, judged by its own name, decorators and written bases (inheritance is not
// followed).
namespace tovra::facts::naming {

namespace python_syntax = platform::python_syntax;

// The positional bases of a class in source order (keywords such as `metaclass=` are not
// bases); empty for a class written without parentheses.
python_syntax::NodeList<python_syntax::Expression> class_base_expressions(
    const python_syntax::ClassDef& definition) noexcept;

// The first decorator whose name ends with "dataclass" (`@dataclass`,
// `@dataclasses.dataclass(frozen=True)`, `@my_dataclass`), or null.
const python_syntax::Decorator* dataclass_decorator(const python_syntax::ClassDef& definition);

// A public class that is a dataclass or derives from a `BaseModel`.
bool is_model_class(const python_syntax::ClassDef& definition);

// A class with a base named like an enumeration, protocol, typed dict or named tuple ("Enum",
// "Flag", "IntEnum", "StrEnum", "IntFlag", "Protocol", "TypedDict", "NamedTuple"), unless it is
// a dataclass or also derives from a `BaseModel`. Private classes count.
bool is_type_class(const python_syntax::ClassDef& definition);

// A class whose name, or the name of one of whose bases, ends with "Error" or "Exception".
bool is_exception_class(const python_syntax::ClassDef& definition);

// The four judgements above of one class, each base and decorator read once.
struct ClassKinds {
    bool is_model = false;      // is_model_class
    bool is_type = false;       // is_type_class
    bool is_exception = false;  // is_exception_class
    bool has_dataclass_decorator = false;
};
ClassKinds class_kinds(const python_syntax::ClassDef& definition);

}  // namespace tovra::facts::naming
