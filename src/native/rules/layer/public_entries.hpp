#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::rules::layer {

// TFL105: public main/ entries of the runtime scope that no module outside their domain imports
// and no entry point names. Project-wide: every request that selects it gets the same findings,
// each naming the entry's file, without position.
engine::RuleStatus unimported_public_entries(const engine::RuleCall& call,
                                             engine::Findings& findings);

}  // namespace tovra::native::rules::layer
