#pragma once

#include <string_view>

#include "native/rules/engine/rule_call.hpp"

// Declarations that belong to one role, reported as positions wherever a module of another role
// (or of none) holds them.
namespace tovra::native::rules::role {

// TFR101: model classes (nested ones too) outside "models".
engine::RuleStatus models_outside_role(const engine::RuleCall& call, engine::Findings& findings);
// TFR102: type declarations outside "types"; "helpers" may keep private ones.
engine::RuleStatus types_outside_role(const engine::RuleCall& call, engine::Findings& findings);
// TFR103: module constants outside "constants": a finding at the statement for every name it
// assigns that looks like a constant.
engine::RuleStatus constants_outside_role(const engine::RuleCall& call, engine::Findings& findings);
// TFR104: exception classes (nested ones too) outside "exceptions".
engine::RuleStatus exceptions_outside_role(const engine::RuleCall& call,
                                           engine::Findings& findings);

// Whether a name looks like a constant: not empty, no leading "_", no lower-case letter and at
// least one upper-case letter, by the characters' Unicode case properties.
bool looks_like_constant(std::string_view name);

}  // namespace tovra::native::rules::role
