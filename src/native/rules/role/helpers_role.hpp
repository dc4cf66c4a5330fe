#pragma once

#include "native/rules/engine/rule_call.hpp"

// What a "helpers" module may not declare; modules of other roles are not judged.
namespace tovra::native::rules::role {

// TFR205: public classes other than model and type classes, at their `class` statements.
engine::RuleStatus helper_classes(const engine::RuleCall& call, engine::Findings& findings);
// TFR404: `__all__` assignments.
engine::RuleStatus helper_exports(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::role
