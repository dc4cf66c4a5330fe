#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::dagster::definitions {

using rules::engine::Findings;
using rules::engine::RuleCall;
using rules::engine::RuleStatus;

// TPDG014: the modules of defs/resources/asset_configs, each with one config class wired into
// one definitions function.
RuleStatus asset_config_shape(const RuleCall& call, Findings& findings);

}  // namespace tovra::native::dagster::definitions
