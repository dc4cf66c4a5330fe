#include "extension/facts/fact_functions.hpp"
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/facts/model_objects/rule_authoring_objects.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;
using tovra::facts::families::rule_reference::ComparisonRow;

// The operands are built before the location.
constexpr auto kComparisonFact = model(
    "ComparisonFact",
    field(itself, location),
    early(field(&ComparisonRow::operands, each(optional(object<kQualifiedReference>)))));

constexpr binding::Signature kComparisonFacts{"comparison_facts", kHandle, kPath};

}  // namespace

constinit const binding::Function comparison_facts =
    fact_function<kComparisonFacts, &ProgramHandle::comparison_rows, records<kComparisonFact>>();

}  // namespace tovra::extension::facts
