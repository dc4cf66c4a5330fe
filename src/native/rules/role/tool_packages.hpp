#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::rules::role {

// TFR705 (tooling scope): a tool package holds only role files and approved role folders.
engine::RuleStatus tool_package_layout(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::role
