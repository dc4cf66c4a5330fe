#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::rules::hygiene {

// TFH006: complex comprehensions in tooling code (files of the scope "tooling"); nothing in any
// other scope.
engine::RuleStatus tooling_comprehensions(const engine::RuleCall& call,
                                          engine::Findings& findings);

}  // namespace tovra::native::rules::hygiene
