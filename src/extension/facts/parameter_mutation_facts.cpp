/*
 * Converts parameter mutation rows into a tuple of ParameterMutationFact objects, in row order,
 * through one flat table.
 */
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/functions.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;
using tovra::facts::families::parameter_mutation::ParameterMutationRow;

// The location comes third, read from the row's own line and column. The three flags after it are
// passed by position, so swapping two would go unnoticed by the compiler.
constexpr auto kParameterMutationFact =
    model("ParameterMutationFact",
          field(&ParameterMutationRow::function_name, text),
          field(&ParameterMutationRow::parameter_name, text),
          field(itself, location),
          field(&ParameterMutationRow::is_returned, flag),
          field(&ParameterMutationRow::is_dunder, flag),
          field(&ParameterMutationRow::is_setter, flag));

}  // namespace

constinit const binding::Function parameter_mutation_facts =
    fact_function<"parameter_mutation_facts", &ProgramHandle::parameter_mutation_rows,
                  records<kParameterMutationFact>>();

}  // namespace tovra::extension::facts
