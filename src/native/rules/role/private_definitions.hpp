#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::rules::role {

// TFR503: private dataclasses and private constants belong before the module's first top-level
// function; each one after it is reported with a text, once per statement.
engine::RuleStatus private_definitions_after_functions(const engine::RuleCall& call,
                                                       engine::Findings& findings);

}  // namespace tovra::native::rules::role
