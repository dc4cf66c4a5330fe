/*
 * Turns a program's reference rows into one ReferenceFacts object holding the imports and the
 * ordered events. The imports are built first, as a tuple, because import events refer to them by
 * index and must share the same objects. Plain rows are described by tables, while the events need
 * hand-written code, since each is either an import or an attribute reference. The path given by
 * the caller travels in a Context to the location converters.
 */
#include <string_view>
#include <variant>
#include <vector>

#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/functions.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
namespace reference = tovra::facts::families::reference;
using namespace model_objects;

// The tuple of the pieces of a dotted name ("os.path" gives "os", "path").
OwnedRef name_pieces(const std::string& dotted_name) {
    std::vector<OwnedRef> pieces;
    std::string_view name = dotted_name;
    // For "os.path" the first dot is at 2, so "os" is added and three characters are dropped;
    // "path" then has no dot, is added whole and ends the loop. A name without a dot gives one
    // piece.
    while (true) {
        const std::size_t dot = name.find('.');
        // Without a dot, `dot` is npos, and substr then takes all that remains.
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

// The pieces are built first.
constexpr auto kImportAliasFact =
    model("ImportAliasFact",
          field(&reference::ImportAliasRow::name, text),
          early(field(&reference::ImportAliasRow::name, converted<name_pieces>)),
          field(&reference::ImportAliasRow::bound_name, text));

// The module parts and the aliases are built before ImportFact is fetched, for every import.
using Import = reference::ImportRow;
// `early` changes when a column is built, not its place in the table, so the entries can stay in
// argument order.
constexpr auto kImportFact = model("ImportFact",
                                   field(itself, location),
                                   early(field(&Import::module_parts, each(text))),
                                   early(field(&Import::aliases, records<kImportAliasFact>)),
                                   field(&Import::level, integer),
                                   field(&Import::is_from, flag),
                                   field(&Import::is_module_level, flag));
// Yields a tuple, on which event_objects relies when it reads the imports with the PyTuple calls.
constexpr auto kImportFacts = each(object<kImportFact>);

constexpr auto kAttributeReferenceFact =
    model("AttributeReferenceFact",
          field(itself, location),
          field(&reference::AttributeEvent::base_name, optional(text)),
          field(&reference::AttributeEvent::attribute, text));

// The events in order: an import event is the very ImportFact object of the imports (an index
// outside them is left out), an attribute event a new AttributeReferenceFact.
OwnedRef event_objects(const std::vector<reference::ReferenceEventRow>& events, PyObject* imports,
                       const Context& context) {
    // Fetched once for all events rather than per event, and even when there is no attribute
    // event.
    const OwnedRef attribute_type = model_type("AttributeReferenceFact");
    if (!attribute_type) {
        return {};
    }
    const auto import_count = static_cast<std::size_t>(PyTuple_Size(imports));
    std::vector<OwnedRef> objects;
    objects.reserve(events.size());
    for (const reference::ReferenceEventRow& event : events) {
        if (const auto* import = std::get_if<reference::ImportEvent>(&event)) {
            // Compared before the cast to Py_ssize_t, so PyTuple_GetItem is only asked for an
            // index that exists.
            if (import->import_index < import_count) {
                // PyTuple_GetItem returns a borrowed reference, whereas the vector needs one of
                // its own for the new tuple.
                objects.push_back(OwnedRef::borrow(
                    PyTuple_GetItem(imports, static_cast<Py_ssize_t>(import->import_index))));
            }
            // Reached for a skipped import event too, so the result can be shorter than `events`.
            continue;
        }
        objects.push_back(build<kAttributeReferenceFact>(
            attribute_type.get(), std::get<reference::AttributeEvent>(event), context));
        if (!objects.back()) {
            return {};
        }
    }
    return cpython::tuple_of(std::move(objects));
}

// ReferenceFacts(imports, events), its class fetched last.
OwnedRef reference_facts_object(const ProgramHandle& program, PyObject* path) {
    const reference::ReferenceRows& rows = program.reference_rows();
    const Context context{path};
    const OwnedRef imports = kImportFacts(rows.imports, context);
    // Each step runs only if the one before it succeeded. After a failure the later references
    // stay empty, and no further objects are built while a Python error is set.
    const OwnedRef events =
        imports ? event_objects(rows.events, imports.get(), context) : OwnedRef();
    const OwnedRef type = events ? model_type("ReferenceFacts") : OwnedRef();
    return cpython::call(type.get(), {imports.get(), events.get()});
}

}  // namespace

constinit const binding::Function reference_facts =
    fact_function<"reference_facts", reference_facts_object>();

}  // namespace tovra::extension::facts
