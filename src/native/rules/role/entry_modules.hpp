#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::rules::role {

// TFR401, when the context enables entry rules: a main/ entry module holds one public function,
// at most two private glue functions and otherwise only imports.
engine::RuleStatus entry_module_shape(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::role
