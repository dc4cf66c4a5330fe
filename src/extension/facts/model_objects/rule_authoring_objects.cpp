/*
 * Builds DefinitionIdentity and QualifiedReferenceFact objects with explicit calls instead of the
 * table builder. The class is fetched first, then the one argument that is not a plain string or
 * None, and call_model makes the rest. The optional forms give None for an absent row, which
 * callers must keep apart from the null that reports a failure.
 */
#include "extension/facts/model_objects/rule_authoring_objects.hpp"

#include <vector>

#include "extension/facts/model_objects/locations.hpp"
#include "extension/facts/model_objects/model_calls.hpp"
#include "extension/facts/model_objects/model_types.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts::model_objects {

namespace cpython = platform::cpython;

OwnedRef definition_identity_object(PyObject* path, const DefinitionIdentityRow& row) {
    const OwnedRef type = model_type("DefinitionIdentity");
    // The location is built before the name, although it is passed after it. Without a class it
    // stays null, so the one test below covers both failures.
    OwnedRef location = type ? location_object(path, row.line, row.column) : OwnedRef();
    if (!location) {
        return {};
    }
    return call_model(
        type.get(), [&] { return cpython::new_str(row.name); },
        [&] { return std::move(location); });
}

OwnedRef optional_definition_identity(PyObject* path,
                                      const std::optional<DefinitionIdentityRow>& row) {
    return row ? definition_identity_object(path, *row) : cpython::none();
}

OwnedRef optional_definition_identity(PyObject* path, const DefinitionIdentityRow* row) {
    return row != nullptr ? definition_identity_object(path, *row) : cpython::none();
}

// Each row fetches the class again, so an empty span needs no lookup at all.
OwnedRef definition_identity_tuple(PyObject* path, std::span<const DefinitionIdentityRow> rows) {
    std::vector<OwnedRef> items;
    items.reserve(rows.size());
    for (const DefinitionIdentityRow& row : rows) {
        items.push_back(definition_identity_object(path, row));
        if (!items.back()) {
            return {};
        }
    }
    return cpython::tuple_of(std::move(items));
}

OwnedRef qualified_reference_object(const QualifiedReferenceRow& row) {
    const OwnedRef type = model_type("QualifiedReferenceFact");
    // The parts are made before the four strings but passed last; the final callable below only
    // hands over the finished tuple.
    OwnedRef parts = type ? name_tuple(row.parts) : OwnedRef();
    if (!parts) {
        return {};
    }
    return call_model(
        type.get(), [&] { return cpython::new_str(row.kind); },
        [&] { return optional_name(row.dotted_name); },
        [&] { return optional_name(row.terminal_name); },
        [&] { return optional_name(row.receiver_name); }, [&] { return std::move(parts); });
}

OwnedRef optional_qualified_reference(const std::optional<QualifiedReferenceRow>& row) {
    return row ? qualified_reference_object(*row) : cpython::none();
}

}  // namespace tovra::extension::facts::model_objects
