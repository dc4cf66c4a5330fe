/*
 * Answers a program's control flow rows as one plain tuple of three tuples, the first holding
 * FunctionConditionalFact objects and the other two bare locations.
 */
#include "extension/facts/fact_parameters.hpp"
#include "extension/facts/model_objects/model_table.hpp"
#include "extension/functions.hpp"

namespace tovra::extension::facts {
namespace {

using namespace model_objects;
namespace control_flow = tovra::facts::families::control_flow;

// The position here is a source range, not the single location that the other two tuples hold.
constexpr auto kFunctionConditionalFact =
    model("FunctionConditionalFact",
          field(&control_flow::FunctionConditionalRow::function_name, text),
          field(&control_flow::FunctionConditionalRow::decorator_names, each(text)),
          field(&control_flow::FunctionConditionalRow::range, source_range));

// (function conditionals, complex comprehension starts, test conditional starts).
using ControlFlowRows = control_flow::ControlFlowRows;
// A plain tuple has no field names, so callers tell the three parts apart by position alone and
// their order must stay.
constexpr auto kControlFlowFacts =
    plain_tuple(field(&ControlFlowRows::function_conditionals, records<kFunctionConditionalFact>),
                field(&ControlFlowRows::complex_comprehensions, each(location)),
                field(&ControlFlowRows::test_conditionals, each(location)));

}  // namespace

constinit const binding::Function control_flow_facts =
    fact_function<"control_flow_facts", &ProgramHandle::control_flow_rows,
                  object<kControlFlowFacts>>();

}  // namespace tovra::extension::facts
