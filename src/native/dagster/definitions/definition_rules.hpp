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

// TPDG009: the top-level statements of a role-package module that are not imports, private
// names or definitions decorated for the role.
RuleStatus definition_public_surface(const RuleCall& call, Findings& findings);

// TPDG010: where a module may sit in a role package and what it may be called; the names that
// a "_constants.py" assigns must be upper case.
RuleStatus definition_module_layout(const RuleCall& call, Findings& findings);

// TPDG011: from-imports of another role package's private support.
RuleStatus private_support_imports(const RuleCall& call, Findings& findings);

// TPDG012: where a module may sit in defs/resources; a "resource.py" wires its resources into
// one definitions function.
RuleStatus operational_resource_layout(const RuleCall& call, Findings& findings);

// TPDG013: casts of a definitions provider in a role-package module.
RuleStatus provider_type_honesty(const RuleCall& call, Findings& findings);

// TPDG014: the modules of defs/resources/asset_configs, each with one config class wired into
// one definitions function.
RuleStatus asset_config_shape(const RuleCall& call, Findings& findings);

}  // namespace tovra::native::dagster::definitions
