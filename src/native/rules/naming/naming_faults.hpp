#pragma once

#include "native/rules/engine/rule_call.hpp"

// The naming contract rules: functions whose names match a contract's glob must behave as the
// contract promises.
namespace tovra::native::rules::naming {

// TFN001 (no-return), TFN002 (returns-bool), TFN003 (returns-value) and TFN004
// (returns-iterator): one finding, with a message and a remediation, per function bound to the
// code's behaviour that breaks it. Every function of the module is resolved first, whichever code
// is asked, once per request for all four: a function whose contracts promise different
// behaviours fails the request.
engine::RuleStatus naming_faults(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::naming
