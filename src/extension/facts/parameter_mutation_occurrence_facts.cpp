/*
 * Gives Python the parameter mutation rows of a parsed program as a tuple of fact objects.
 * fact_function reads the rows from the handle, and records runs the table below over each of
 * them.
 */
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/functions.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;
using tovra::facts::families::parameter_mutation_occurrence::ParameterMutationOccurrenceRow;

// The entries stand in the order of the fact's arguments: names and kind, location, then the three
// flags. `itself` hands the whole row to the location converter instead of one column.
constexpr auto kParameterMutationOccurrenceFact =
    model("ParameterMutationOccurrenceFact",
          field(&ParameterMutationOccurrenceRow::function_name, text),
          field(&ParameterMutationOccurrenceRow::parameter_name, text),
          field(&ParameterMutationOccurrenceRow::parameter_kind, text),
          field(itself, location),
          field(&ParameterMutationOccurrenceRow::is_returned, flag),
          field(&ParameterMutationOccurrenceRow::is_dunder, flag),
          field(&ParameterMutationOccurrenceRow::is_setter, flag));

}  // namespace

constinit const binding::Function parameter_mutation_occurrence_facts =
    fact_function<"parameter_mutation_occurrence_facts",
                  &ProgramHandle::parameter_mutation_occurrence_rows,
                  records<kParameterMutationOccurrenceFact>>();

}  // namespace tovra::extension::facts
