#include <string_view>
#include <variant>
#include <vector>

#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/locations.hpp"
#include "extension/facts/model_objects/model_calls.hpp"
#include "extension/facts/model_objects/model_types.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
namespace reference = tovra::facts::families::reference;
using cpython::OwnedRef;
using model_objects::call_model;
using model_objects::model_type;
using tovra::facts::program::ProgramHandle;

// The tuple of the pieces of a dotted name ("os.path" gives "os", "path").
OwnedRef name_pieces(std::string_view name) {
    std::vector<OwnedRef> pieces;
    while (true) {
        const std::size_t dot = name.find('.');
        pieces.push_back(cpython::new_str(name.substr(0, dot)));
        if (!pieces.back()) {
            return {};
        }
        if (dot == std::string_view::npos) {
            return cpython::tuple_of(std::move(pieces));
        }
        name.remove_prefix(dot + 1);
    }
}

// ImportAliasFact(name, the name's dotted pieces, bound_name): the pieces are built first.
OwnedRef alias_object(PyObject* type, const reference::ImportAliasRow& row) {
    OwnedRef pieces = name_pieces(row.name);
    if (!pieces) {
        return {};
    }
    return call_model(
        type, [&] { return cpython::new_str(row.name); }, [&] { return std::move(pieces); },
        [&] { return cpython::new_str(row.bound_name); });
}

// ImportFact(SL, module_parts, aliases, level, is_from, is_module_level): ImportAliasFact is
// fetched for every import, then the aliases and the module parts are built, then ImportFact is
// fetched and the rest built.
OwnedRef import_object(const reference::ImportRow& row, PyObject* path) {
    OwnedRef aliases = model_objects::record_tuple("ImportAliasFact", row.aliases, alias_object);
    OwnedRef parts = aliases ? model_objects::name_tuple(row.module_parts) : OwnedRef();
    const OwnedRef type = parts ? model_type("ImportFact") : OwnedRef();
    return call_model(
        type.get(), [&] { return model_objects::location_object(path, row.line, row.column); },
        [&] { return std::move(parts); }, [&] { return std::move(aliases); },
        [&] { return cpython::new_int(row.level); }, [&] { return cpython::new_bool(row.is_from); },
        [&] { return cpython::new_bool(row.is_module_level); });
}

// AttributeReferenceFact(SL, base_name, attribute).
OwnedRef attribute_object(PyObject* type, const reference::AttributeEvent& event, PyObject* path) {
    return call_model(
        type, [&] { return model_objects::location_object(path, event.line, event.column); },
        [&] { return model_objects::optional_name(event.base_name); },
        [&] { return cpython::new_str(event.attribute); });
}

// The events in order: an import event is the very ImportFact object of the imports (an index
// outside them is left out), an attribute event a new AttributeReferenceFact.
OwnedRef event_objects(const std::vector<reference::ReferenceEventRow>& events,
                       const std::vector<OwnedRef>& imports, PyObject* path) {
    const OwnedRef attribute_type = model_type("AttributeReferenceFact");
    if (!attribute_type) {
        return {};
    }
    std::vector<OwnedRef> objects;
    objects.reserve(events.size());
    for (const reference::ReferenceEventRow& event : events) {
        if (const auto* import = std::get_if<reference::ImportEvent>(&event)) {
            if (import->import_index < imports.size()) {
                objects.push_back(OwnedRef::borrow(imports[import->import_index].get()));
            }
            continue;
        }
        objects.push_back(attribute_object(attribute_type.get(),
                                           std::get<reference::AttributeEvent>(event), path));
        if (!objects.back()) {
            return {};
        }
    }
    return cpython::tuple_of(std::move(objects));
}

// ReferenceFacts(imports, events).
OwnedRef reference_facts_object(const ProgramHandle& program, PyObject* path) {
    const reference::ReferenceRows& rows = program.reference_rows();
    std::vector<OwnedRef> imports;
    imports.reserve(rows.imports.size());
    for (const reference::ImportRow& row : rows.imports) {
        imports.push_back(import_object(row, path));
        if (!imports.back()) {
            return {};
        }
    }
    OwnedRef events = event_objects(rows.events, imports, path);
    const OwnedRef type = events ? model_type("ReferenceFacts") : OwnedRef();
    return call_model(
        type.get(), [&] { return cpython::tuple_of(std::move(imports)); },
        [&] { return std::move(events); });
}

constexpr binding::Signature kReferenceFacts{"reference_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function reference_facts =
    binding::function<kReferenceFacts, reference_facts_object>();

}  // namespace tovra::extension::facts
