#include <vector>

#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/locations.hpp"
#include "extension/facts/model_objects/model_calls.hpp"
#include "extension/facts/model_objects/model_types.hpp"
#include "extension/facts/model_objects/rule_authoring_objects.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
namespace class_declaration = tovra::facts::families::class_declaration;
using cpython::OwnedRef;
using tovra::facts::program::ProgramHandle;

// ClassMethodFact(name, decorators, SL, owner): the decorators, then the location; every method
// of a class gets the one `owner` object of that class.
OwnedRef method_object(PyObject* type, const class_declaration::ClassMethodRow& row,
                       PyObject* owner, PyObject* path) {
    using namespace model_objects;
    OwnedRef decorators = name_tuple(row.decorators);
    OwnedRef location = decorators ? location_object(path, row.line, row.column) : OwnedRef();
    if (!location) {
        return {};
    }
    return call_model(
        type, [&] { return cpython::new_str(row.name); }, [&] { return std::move(decorators); },
        [&] { return std::move(location); }, [&] { return OwnedRef::borrow(owner); });
}

// ClassDeclarationFact(name, bases, decorators, SL, top_level, methods): the class's identity
// first (the owner of its methods, made also for a class without any), then the methods, then
// the bases, the decorators, the location and the tuple of methods.
OwnedRef class_object(PyObject* type, PyObject* method_type,
                      const class_declaration::ClassDeclarationRow& row, PyObject* path) {
    using namespace model_objects;
    const OwnedRef owner = definition_identity_object(path, {row.name, row.line, row.column});
    if (!owner) {
        return {};
    }
    std::vector<OwnedRef> methods;
    methods.reserve(row.methods.size());
    for (const class_declaration::ClassMethodRow& method : row.methods) {
        methods.push_back(method_object(method_type, method, owner.get(), path));
        if (!methods.back()) {
            return {};
        }
    }
    return call_model(
        type, [&] { return cpython::new_str(row.name); }, [&] { return name_tuple(row.bases); },
        [&] { return name_tuple(row.decorators); },
        [&] { return location_object(path, row.line, row.column); },
        [&] { return cpython::new_bool(row.top_level); },
        [&] { return cpython::tuple_of(std::move(methods)); });
}

OwnedRef class_objects(const ProgramHandle& program, PyObject* path) {
    const OwnedRef type = model_objects::model_type("ClassDeclarationFact");
    const OwnedRef method_type = type ? model_objects::model_type("ClassMethodFact") : OwnedRef();
    if (!method_type) {
        return {};
    }
    return model_objects::record_tuple(
        type.get(), program.class_declaration_rows(),
        [&](PyObject* type, const class_declaration::ClassDeclarationRow& row) {
            return class_object(type, method_type.get(), row, path);
        });
}

constexpr binding::Signature kClassDeclarationFacts{"class_declaration_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function class_declaration_facts =
    binding::function<kClassDeclarationFacts, class_objects>();

}  // namespace tovra::extension::facts
