#pragma once

#include <optional>
#include <span>

#include "facts/common/definition_identity.hpp"
#include "facts/common/qualified_reference.hpp"
#include "platform/cpython/owned_ref.hpp"

// The records that the rule-authoring facts share: the identity of a definition and the
// description of a referenced expression. Each returns a new reference, or null with the Python
// error set.
namespace tovra::extension::facts::model_objects {

using platform::cpython::OwnedRef;
using tovra::facts::common::DefinitionIdentityRow;
using tovra::facts::common::QualifiedReferenceRow;

// DefinitionIdentity(name, SL): the class is fetched, then the location built.
OwnedRef definition_identity_object(PyObject* path, const DefinitionIdentityRow& row);

// The same, or None.
OwnedRef optional_definition_identity(PyObject* path,
                                      const std::optional<DefinitionIdentityRow>& row);
OwnedRef optional_definition_identity(PyObject* path, const DefinitionIdentityRow* row);

// A tuple of DefinitionIdentity, in order.
OwnedRef definition_identity_tuple(PyObject* path, std::span<const DefinitionIdentityRow> rows);

// QualifiedReferenceFact(kind, dotted_name, terminal_name, receiver_name, parts): the class is
// fetched, then the tuple of parts built, then the call made.
OwnedRef qualified_reference_object(const QualifiedReferenceRow& row);

// The same, or None.
OwnedRef optional_qualified_reference(const std::optional<QualifiedReferenceRow>& row);

}  // namespace tovra::extension::facts::model_objects
