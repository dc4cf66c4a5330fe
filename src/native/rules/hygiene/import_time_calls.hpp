#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::rules::hygiene {

// TFH009: calls that run when the module is imported.
engine::RuleStatus import_time_calls(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::hygiene
