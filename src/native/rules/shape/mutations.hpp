#pragma once

#include "native/rules/engine/rule_call.hpp"

// Functions that change their parameters or state outside themselves: position findings at the
// first change of each parameter, or at each change of outer state.
namespace tovra::native::rules::shape {

// TFS102: in a "helpers" module, parameters changed by any function other than a dunder method
// or a property setter, returned or not.
engine::RuleStatus helper_parameter_mutations(const engine::RuleCall& call,
                                              engine::Findings& findings);
// TFS110: parameters changed and not returned, outside dunder methods and property setters.
engine::RuleStatus parameter_mutations(const engine::RuleCall& call, engine::Findings& findings);
// TFS130: every change of state that lives outside the changing function.
engine::RuleStatus outer_state_mutations(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::shape
