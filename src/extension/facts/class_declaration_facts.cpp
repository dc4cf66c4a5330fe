#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/facts/model_objects/rule_authoring_objects.hpp"
#include "extension/functions.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;
namespace class_declaration = tovra::facts::families::class_declaration;

// What the objects of one call share: the method class, fetched once per call (also for a module
// without classes), and, for the methods of a class, the one identity object of that class.
struct ClassContext {
    PyObject* path;
    PyObject* method_type;
};
struct MethodContext {
    PyObject* path;
    PyObject* owner;
};

struct Owner {
    OwnedRef operator()(const auto&, const MethodContext& context) const {
        return OwnedRef::borrow(context.owner);
    }
};

// The decorators, then the location, are built first.
using Method = class_declaration::ClassMethodRow;
constexpr auto kClassMethodFact = model("ClassMethodFact",
                                        field(&Method::name, text),
                                        early(field(&Method::decorators, each(text))),
                                        early(field(itself, location)),
                                        field(itself, Owner{}));

// The class's identity (made also for a class without methods), then its methods.
struct Methods {
    OwnedRef operator()(const class_declaration::ClassDeclarationRow& row,
                        const ClassContext& context) const {
        const OwnedRef owner =
            object<kDefinitionIdentity>(DefinitionIdentityRow{row.name, row.line, row.column},
                                        context);
        if (!owner) {
            return {};
        }
        return build_each<kClassMethodFact>(context.method_type, row.methods,
                                            MethodContext{context.path, owner.get()});
    }
};

// The methods are built first.
using Class = class_declaration::ClassDeclarationRow;
constexpr auto kClassDeclarationFact = model("ClassDeclarationFact",
                                             field(&Class::name, text),
                                             field(&Class::bases, each(text)),
                                             field(&Class::decorators, each(text)),
                                             field(itself, location),
                                             field(&Class::top_level, flag),
                                             early(field(itself, Methods{})));

OwnedRef class_objects(const ProgramHandle& program, PyObject* path) {
    const OwnedRef type = model_type("ClassDeclarationFact");
    const OwnedRef method_type = type ? model_type("ClassMethodFact") : OwnedRef();
    if (!method_type) {
        return {};
    }
    return build_each<kClassDeclarationFact>(type.get(), program.class_declaration_rows(),
                                             ClassContext{path, method_type.get()});
}

}  // namespace

constinit const binding::Function class_declaration_facts =
    fact_function<"class_declaration_facts", class_objects>();

}  // namespace tovra::extension::facts
