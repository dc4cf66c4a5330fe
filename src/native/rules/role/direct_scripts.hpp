#pragma once

#include "native/rules/engine/rule_call.hpp"

// Direct scripts (modules straight in the tooling root) define only main(), _parse_args() and
// _build_parser(), and main() hands the work to an entry function imported from a main/ module.
// Other files are not judged.
namespace tovra::native::rules::role {

// TFR701: the script's definitions and other top-level statements.
engine::RuleStatus direct_script_shape(const engine::RuleCall& call, engine::Findings& findings);
// TFR702: main() calls an imported main/ entry, and nothing else but _parse_args().
engine::RuleStatus direct_script_delegation(const engine::RuleCall& call,
                                            engine::Findings& findings);

}  // namespace tovra::native::rules::role
