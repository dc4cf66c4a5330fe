#pragma once

#include "native/rules/engine/rule_call.hpp"

// The size rules of functions. Each reads one limit of the context's thresholds; without its key
// the rule reports nothing. A function is reported when its count is greater than the limit, with
// a message, at the function's `def`.
namespace tovra::native::rules::shape {

// TFS001 ("max_statements"), TFS002 ("max_distinct_calls") and TFS003 ("max_locals"): the
// module-level functions, when the context enables their metrics.
engine::RuleStatus module_function_statements(const engine::RuleCall& call,
                                              engine::Findings& findings);
engine::RuleStatus module_function_calls(const engine::RuleCall& call, engine::Findings& findings);
engine::RuleStatus module_function_locals(const engine::RuleCall& call, engine::Findings& findings);

// TFS010 ("max_arguments"): every function's parameter count.
engine::RuleStatus function_arguments(const engine::RuleCall& call, engine::Findings& findings);

// TFS011 ("max_statements_global"): every function's statement count, except the module-level
// functions when the context enables their own metrics (TFS001 reports them then).
engine::RuleStatus function_statements(const engine::RuleCall& call, engine::Findings& findings);

// TFS120 ("max_positional_args"): a function, other than a dunder method, with more parameters
// than the limit must take all of them by keyword.
engine::RuleStatus positional_arguments(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::shape
