#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::dagster::assets {

using rules::engine::Findings;
using rules::engine::RuleCall;
using rules::engine::RuleStatus;

// TPDG007: every asset callback of an `assets.py` takes the single positional parameter
// "context".
RuleStatus asset_callback_signature(const RuleCall& call, Findings& findings);

}  // namespace tovra::native::dagster::assets
