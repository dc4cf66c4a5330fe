#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::dagster::boundaries {

// TPDG021: a runtime module imports no tooling package: one finding at each import that reaches
// a tooling package or a module below one.
rules::engine::RuleStatus tooling_import_boundary(const rules::engine::RuleCall& call,
                                                  rules::engine::Findings& findings);

}  // namespace tovra::native::dagster::boundaries
