/*
 * Turns the program's assignment reference rows into a Python tuple of AssignmentReferenceFact,
 * one per row, with the caller's path object carried into every location.
 */
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/facts/model_objects/rule_authoring_objects.hpp"
#include "extension/functions.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;
using tovra::facts::families::rule_reference::AssignmentReferenceRow;

// The nearest class, the nearest function and the value reference cross as None when the row has
// none, while the target names are a tuple in every case.
constexpr auto kAssignmentReferenceFact = model(
    "AssignmentReferenceFact",
    field(itself, location),
    field(&AssignmentReferenceRow::nearest_class, optional(object<kDefinitionIdentity>)),
    field(&AssignmentReferenceRow::nearest_function, optional(object<kDefinitionIdentity>)),
    field(&AssignmentReferenceRow::target_names, each(text)),
    field(&AssignmentReferenceRow::value_reference, optional(object<kQualifiedReference>)));

}  // namespace

constinit const binding::Function assignment_reference_facts =
    fact_function<"assignment_reference_facts", &ProgramHandle::assignment_reference_rows,
                  records<kAssignmentReferenceFact>>();

}  // namespace tovra::extension::facts
