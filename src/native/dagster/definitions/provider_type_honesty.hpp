#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::dagster::definitions {

using rules::engine::Findings;
using rules::engine::RuleCall;
using rules::engine::RuleStatus;

// TPDG013: casts of a definitions provider in a role-package module.
RuleStatus provider_type_honesty(const RuleCall& call, Findings& findings);

}  // namespace tovra::native::dagster::definitions
