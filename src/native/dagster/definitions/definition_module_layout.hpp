#pragma once

#include "native/rules/engine/rule_call.hpp"

// The rules of the defs package: its role packages "jobs", "schedules" and "sensors", which
// expose only decorated definitions and keep their private support in `_helpers` folders and
// the modules "_types.py", "_models.py", "_constants.py" and "_exceptions.py"; and defs/resources
// with its asset_configs.
namespace tovra::native::dagster::definitions {

using rules::engine::Findings;
using rules::engine::RuleCall;
using rules::engine::RuleStatus;

// TPDG010: where a module may sit in a role package and what it may be called; the names that
// a "_constants.py" assigns must be upper case.
RuleStatus definition_module_layout(const RuleCall& call, Findings& findings);

}  // namespace tovra::native::dagster::definitions
