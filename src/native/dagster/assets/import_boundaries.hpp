#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::dagster::assets {

using rules::engine::Findings;
using rules::engine::RuleCall;
using rules::engine::RuleStatus;

// TPDG008: a module below defs/assets imports of its own project package only shared
// resources and utilities, its own package's main, private helpers and role modules, and
// other asset modules.
RuleStatus import_boundaries(const RuleCall& call, Findings& findings);

}  // namespace tovra::native::dagster::assets
