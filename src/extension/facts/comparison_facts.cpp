/*
 * Converts the program's comparison rows into a tuple of ComparisonFact. An operand without a
 * qualified reference keeps its place as None, so three operands of which the second has none
 * cross as (first, None, third).
 */
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/facts/model_objects/rule_authoring_objects.hpp"
#include "extension/functions.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;
using tovra::facts::families::rule_reference::ComparisonRow;

// The operands are built before the location.
constexpr auto kComparisonFact = model(
    "ComparisonFact",
    field(itself, location),
    early(field(&ComparisonRow::operands, each(optional(object<kQualifiedReference>)))));

}  // namespace

constinit const binding::Function comparison_facts =
    fact_function<"comparison_facts", &ProgramHandle::comparison_rows, records<kComparisonFact>>();

}  // namespace tovra::extension::facts
