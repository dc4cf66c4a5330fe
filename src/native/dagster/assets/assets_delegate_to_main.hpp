#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::dagster::assets {

using rules::engine::Findings;
using rules::engine::RuleCall;
using rules::engine::RuleStatus;

// TPDG003: an `assets.py` imports its package's main and every asset callback does nothing but
// delegate to it.
RuleStatus assets_delegate_to_main(const RuleCall& call, Findings& findings);

}  // namespace tovra::native::dagster::assets
