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

// TPDG002: an `assets.py` holds private functions nowhere and exactly one public function, an
// asset callback or a factory defining one; a factory-backed one holds only imports and its
// "assets" assignment.
RuleStatus assets_module_shape(const RuleCall& call, Findings& findings);

// TPDG003: an `assets.py` imports its package's main and every asset callback does nothing but
// delegate to it.
RuleStatus assets_delegate_to_main(const RuleCall& call, Findings& findings);

// TPDG004: the `main.py` of an asset package holds imports and one `main` function that
// returns a materialisation and defines no functions inside.
RuleStatus main_module_shape(const RuleCall& call, Findings& findings);

// TPDG007: every asset callback of an `assets.py` takes the single positional parameter
// "context".
RuleStatus asset_callback_signature(const RuleCall& call, Findings& findings);

// TPDG008: a module below defs/assets imports of its own project package only shared
// resources and utilities, its own package's main, private helpers and role modules, and
// other asset modules.
RuleStatus import_boundaries(const RuleCall& call, Findings& findings);

}  // namespace tovra::native::dagster::assets
