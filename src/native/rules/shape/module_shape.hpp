#pragma once

#include "native/rules/engine/rule_call.hpp"

// Shape rules that report positions of the module's facts, without texts.
namespace tovra::native::rules::shape {

// TFS131: complex comprehensions, in any scope.
engine::RuleStatus complex_comprehensions(const engine::RuleCall& call, engine::Findings& findings);

// TFS201: in a models module, dataclasses declared with the plain `dataclass` decorator that
// are not frozen.
engine::RuleStatus unfrozen_model_dataclasses(const engine::RuleCall& call,
                                              engine::Findings& findings);

}  // namespace tovra::native::rules::shape
