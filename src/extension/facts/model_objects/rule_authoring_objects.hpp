#pragma once

#include "extension/facts/model_objects/model_table.hpp"
#include "facts/common/definition_identity.hpp"
#include "facts/common/qualified_reference.hpp"

// The tables of the records that the rule-authoring facts share: the identity of a definition
// and the description of a referenced expression.
namespace tovra::extension::facts::model_objects {

using tovra::facts::common::DefinitionIdentityRow;
using tovra::facts::common::QualifiedReferenceRow;

// DefinitionIdentity(name, SL).
inline constexpr auto kDefinitionIdentity = model("DefinitionIdentity",
                                                  field(&DefinitionIdentityRow::name, text),
                                                  field(itself, location));

// QualifiedReferenceFact(kind, dotted_name, terminal_name, receiver_name, parts).
inline constexpr auto kQualifiedReference =
    model("QualifiedReferenceFact",
          field(&QualifiedReferenceRow::kind, text),
          field(&QualifiedReferenceRow::dotted_name, optional(text)),
          field(&QualifiedReferenceRow::terminal_name, optional(text)),
          field(&QualifiedReferenceRow::receiver_name, optional(text)),
          field(&QualifiedReferenceRow::parts, each(text)));

}  // namespace tovra::extension::facts::model_objects
