#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::dagster::assets {

using rules::engine::Findings;
using rules::engine::RuleCall;
using rules::engine::RuleStatus;

// TPDG004: the `main.py` of an asset package holds imports and one `main` function that
// returns a materialisation and defines no functions inside.
RuleStatus main_module_shape(const RuleCall& call, Findings& findings);

}  // namespace tovra::native::dagster::assets
