#include <span>
#include <vector>

#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/locations.hpp"
#include "extension/facts/model_objects/model_types.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
using cpython::OwnedRef;
using tovra::facts::families::annotation::AnnotationRows;
using tovra::facts::families::annotation::LocalAnnotationRow;
using tovra::facts::families::annotation::NamedLocationRow;
using tovra::facts::program::ProgramHandle;

// A tuple of `class_name(name, SourceLocation)`, one per row: the class is fetched once, before
// the first row (so also for no rows).
OwnedRef named_facts(PyObject* path, const char* class_name,
                     std::span<const NamedLocationRow> rows) {
    const OwnedRef type = model_objects::model_type(class_name);
    if (!type) {
        return {};
    }
    std::vector<OwnedRef> facts;
    facts.reserve(rows.size());
    for (const NamedLocationRow& row : rows) {
        const OwnedRef location = model_objects::location_object(path, row.line, row.column);
        if (!location) {
            return {};
        }
        const OwnedRef name = cpython::new_str(row.name);
        facts.push_back(cpython::call(type.get(), {name.get(), location.get()}));
        if (!facts.back()) {
            return {};
        }
    }
    return cpython::tuple_of(std::move(facts));
}

// MissingLocalAnnotationFact(name, SourceLocation, is_literal_assignment) for each row.
OwnedRef local_facts(PyObject* path, std::span<const LocalAnnotationRow> rows) {
    const OwnedRef type = model_objects::model_type("MissingLocalAnnotationFact");
    if (!type) {
        return {};
    }
    std::vector<OwnedRef> facts;
    facts.reserve(rows.size());
    for (const LocalAnnotationRow& row : rows) {
        const OwnedRef location = model_objects::location_object(path, row.line, row.column);
        if (!location) {
            return {};
        }
        const OwnedRef name = cpython::new_str(row.name);
        const OwnedRef literal = cpython::new_bool(row.is_literal_assignment);
        facts.push_back(cpython::call(type.get(), {name.get(), location.get(), literal.get()}));
        if (!facts.back()) {
            return {};
        }
    }
    return cpython::tuple_of(std::move(facts));
}

// AnnotationFacts(parameters, returns, locals, module variables, class attributes), each list
// built in that order, the record class fetched last.
OwnedRef annotation_facts_object(const ProgramHandle& program, PyObject* path) {
    const AnnotationRows& rows = program.annotation_rows();
    OwnedRef lists[5];
    lists[0] = named_facts(path, "MissingParameterAnnotationFact", rows.parameters);
    lists[1] =
        lists[0] ? named_facts(path, "MissingReturnAnnotationFact", rows.returns) : OwnedRef();
    lists[2] = lists[1] ? local_facts(path, rows.locals) : OwnedRef();
    lists[3] = lists[2] ? named_facts(path, "MissingVariableAnnotationFact", rows.module_variables)
                        : OwnedRef();
    lists[4] = lists[3] ? named_facts(path, "MissingVariableAnnotationFact", rows.class_attributes)
                        : OwnedRef();
    if (!lists[4]) {
        return {};
    }
    const OwnedRef type = model_objects::model_type("AnnotationFacts");
    return cpython::call(type.get(), {lists[0].get(), lists[1].get(), lists[2].get(),
                                      lists[3].get(), lists[4].get()});
}

constexpr binding::Signature kAnnotationFacts{"annotation_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function annotation_facts =
    binding::function<kAnnotationFacts, annotation_facts_object>();

}  // namespace tovra::extension::facts
