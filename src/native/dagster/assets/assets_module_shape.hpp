#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::dagster::assets {

using rules::engine::Findings;
using rules::engine::RuleCall;
using rules::engine::RuleStatus;

// TPDG002: an `assets.py` holds private functions nowhere and exactly one public function, an
// asset callback or a factory defining one; a factory-backed one holds only imports and its
// "assets" assignment.
RuleStatus assets_module_shape(const RuleCall& call, Findings& findings);

}  // namespace tovra::native::dagster::assets
