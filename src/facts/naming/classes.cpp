/*
 * Sorts classes into models, types and exceptions by comparing text: the class's own name, its
 * decorators' names and the names of its positional bases. The single tests each read the bases or
 * decorators they need, while class_kinds gathers the same facts in one pass and combines them by
 * the same rules. A change to one of the tests therefore has to be made in class_kinds as well, or
 * the two will disagree.
 */
#include "facts/naming/classes.hpp"

#include <algorithm>
#include <string_view>

#include "facts/naming/names.hpp"

namespace tovra::facts::naming {
namespace {

// Whether the base name of any positional base passes `test`.
template <class Test>
bool any_base_named(const python_syntax::ClassDef& definition, Test test) {
    const auto bases = class_base_expressions(definition);
    // A base for which subscript_base_name yields no name fails the test, and a class without
    // bases gives false.
    return std::any_of(bases.begin(), bases.end(), [&](const python_syntax::Expression* base) {
        const auto name = subscript_base_name(*base);
        return name && test(*name);
    });
}

bool has_model_base(const python_syntax::ClassDef& definition) {
    return any_base_named(definition, [](std::string_view name) { return name == "BaseModel"; });
}

bool is_type_class_base(std::string_view name) {
    constexpr std::string_view kTypeClassBases[] = {
        "Enum", "Flag", "IntEnum", "StrEnum", "IntFlag", "Protocol", "TypedDict", "NamedTuple",
    };
    // The match is exact, so a base called "MyEnum" does not count.
    return std::find(std::begin(kTypeClassBases), std::end(kTypeClassBases), name) !=
           std::end(kTypeClassBases);
}

bool names_an_exception(std::string_view name) {
    // Only the end of the name counts: "ParseError" passes and "ErrorHandler" does not.
    return ends_with(name, "Error") || ends_with(name, "Exception");
}

}  // namespace

python_syntax::NodeList<python_syntax::Expression> class_base_expressions(
    const python_syntax::ClassDef& definition) noexcept {
    // A class without parentheses has no argument node to read.
    if (definition.arguments == nullptr) {
        return {};
    }
    return definition.arguments->positional;
}

const python_syntax::Decorator* dataclass_decorator(const python_syntax::ClassDef& definition) {
    for (const python_syntax::Decorator* decorator : definition.decorators) {
        if (ends_with(decorator_name(*decorator->expression), "dataclass")) {
            return decorator;
        }
    }
    return nullptr;
}

bool is_model_class(const python_syntax::ClassDef& definition) {
    // A leading underscore rules the class out whatever its bases or decorators are.
    if (starts_with(definition.name, "_")) {
        return false;
    }
    return dataclass_decorator(definition) != nullptr || has_model_base(definition);
}

bool is_type_class(const python_syntax::ClassDef& definition) {
    // Privacy plays no part here: a dataclass `_Point` is no model, yet it is still refused as a
    // type.
    if (dataclass_decorator(definition) != nullptr || has_model_base(definition)) {
        return false;
    }
    return any_base_named(definition, is_type_class_base);
}

bool is_exception_class(const python_syntax::ClassDef& definition) {
    return names_an_exception(definition.name) || any_base_named(definition, names_an_exception);
}

ClassKinds class_kinds(const python_syntax::ClassDef& definition) {
    bool model_base = false;
    bool type_base = false;
    bool exception_base = false;
    // The loop runs over all bases because one class can set several flags, as `class A(BaseModel,
    // ValueError)` does.
    for (const python_syntax::Expression* base : class_base_expressions(definition)) {
        if (const auto name = subscript_base_name(*base)) {
            model_base = model_base || *name == "BaseModel";
            type_base = type_base || is_type_class_base(*name);
            exception_base = exception_base || names_an_exception(*name);
        }
    }
    ClassKinds kinds;
    kinds.has_dataclass_decorator = dataclass_decorator(definition) != nullptr;
    // Kept apart from is_model so that a private data class is still barred from is_type.
    const bool data = kinds.has_dataclass_decorator || model_base;
    kinds.is_model = !starts_with(definition.name, "_") && data;
    kinds.is_type = !data && type_base;
    // Independent of the other kinds: a dataclass named `ParseError` is both a model and an
    // exception.
    kinds.is_exception = names_an_exception(definition.name) || exception_base;
    return kinds;
}

}  // namespace tovra::facts::naming
