#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::rules::layer {

// TFL101 and TFL102: imports that reach into the internals of a sibling sub-domain (same domain,
// other domain path) or of another domain; public surface roles pass. One finding per import.
engine::RuleStatus internal_imports(const engine::RuleCall& call, engine::Findings& findings);

// TFL104: imports of another domain's private main/ entries that exist as module files.
engine::RuleStatus private_main_entry_imports(const engine::RuleCall& call,
                                              engine::Findings& findings);

}  // namespace tovra::native::rules::layer
