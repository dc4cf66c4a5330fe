/*
 * Extracts the evaluate_rule calls of a program and answers them as a tuple of
 * EvaluateRuleCallFact. The rows come from a local function instead of an accessor of the program,
 * and fact_function takes either as its source of rows.
 */
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/functions.hpp"
#include "facts/families/evaluate_rule_call/extract_evaluate_rule_call.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;
using tovra::facts::bindings::StaticReferenceRow;
using tovra::facts::families::evaluate_rule_call::EvaluateRuleCallRow;
using tovra::facts::families::evaluate_rule_call::EvaluateRuleCallRows;

constexpr auto kStaticReferenceFact = model("StaticReferenceFact",
                                            field(&StaticReferenceRow::module, text),
                                            field(&StaticReferenceRow::name, text));

using RuleCall = EvaluateRuleCallRow;
// Every part that may be absent crosses as None, which differs from an empty tuple: rule_parts is
// None when the row has no parts at all, and () when it has a list with nothing in it.
constexpr auto kEvaluateRuleCallFact =
    model("EvaluateRuleCallFact",
          field(itself, location),
          field(&RuleCall::function_name, optional(text)),
          field(&RuleCall::function_position, optional(location)),
          field(&RuleCall::rule_parts, optional(each(text))),
          field(&RuleCall::rule_position, optional(location)),
          field(&RuleCall::rule_reference, optional(object<kStaticReferenceFact>)),
          field(&RuleCall::case_parts, optional(each(text))),
          field(&RuleCall::case_position, optional(location)),
          field(&RuleCall::form, member("RuleCaseForm")),
          field(&RuleCall::rule_case_positions, each(location)),
          field(&RuleCall::case_unverified, flag));

// The rows have no slot in the program's cache: every call extracts them afresh.
EvaluateRuleCallRows evaluate_rule_calls(const ProgramHandle& program) {
    // The rows are returned by value; the temporary lives until the conversion in converted_rows
    // has finished, so the converters can read from it.
    return tovra::facts::families::evaluate_rule_call::evaluate_rule_call_rows(program.data());
}

}  // namespace

constinit const binding::Function evaluate_rule_call_facts =
    fact_function<"evaluate_rule_call_facts", evaluate_rule_calls,
                  records<kEvaluateRuleCallFact>>();

}  // namespace tovra::extension::facts
