#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::dagster::boundaries {

// TPDG018: the private folders "_helpers" and "_classes" belong to the package that holds them.
// A runtime module outside that package gets one finding at each import that reaches into them
// (the first such target of the import decides). A module below "_helpers" then gets a finding at
// each top-level public class and each assignment of a public (or empty) name.
rules::engine::RuleStatus private_helper_boundary(const rules::engine::RuleCall& call,
                                                  rules::engine::Findings& findings);

}  // namespace tovra::native::dagster::boundaries
