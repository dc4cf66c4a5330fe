#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::dagster::definitions {

using rules::engine::Findings;
using rules::engine::RuleCall;
using rules::engine::RuleStatus;

// TPDG009: the top-level statements of a role-package module that are not imports, private
// names or definitions decorated for the role.
RuleStatus definition_public_surface(const RuleCall& call, Findings& findings);

}  // namespace tovra::native::dagster::definitions
