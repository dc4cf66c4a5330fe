#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::dagster::definitions {

using rules::engine::Findings;
using rules::engine::RuleCall;
using rules::engine::RuleStatus;

// TPDG012: where a module may sit in defs/resources; a "resource.py" wires its resources into
// one definitions function.
RuleStatus operational_resource_layout(const RuleCall& call, Findings& findings);

}  // namespace tovra::native::dagster::definitions
