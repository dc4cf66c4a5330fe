#pragma once

#include "native/rules/engine/rule_call.hpp"

// The rules of an asset package: a folder below defs/assets with an `assets.py` whose
// decorated callbacks delegate to the `main` function of its `main.py`.
namespace tovra::native::dagster::assets {

using rules::engine::Findings;
using rules::engine::RuleCall;
using rules::engine::RuleStatus;

// TPDG001: "pipeline_assets.py" and "pipeline_constants.py" anywhere, and an `assets.py` that is
// not factory-backed without a `main.py` beside it among the project's modules.
RuleStatus asset_package_layout(const RuleCall& call, Findings& findings);

}  // namespace tovra::native::dagster::assets
