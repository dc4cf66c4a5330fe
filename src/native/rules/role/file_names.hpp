#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::rules::role {

// TFR201: "misc.py" outside the test scope.
engine::RuleStatus purpose_hiding_file(const engine::RuleCall& call, engine::Findings& findings);

// TFR202: a "helpers.py" module instead of an _helpers/ package.
engine::RuleStatus helpers_module_file(const engine::RuleCall& call, engine::Findings& findings);

// TFR203: a "classes.py" module instead of a classes/ package.
engine::RuleStatus classes_module_file(const engine::RuleCall& call, engine::Findings& findings);

// TFR303: a role file (types, models, constants, exceptions) below an _helpers/ folder.
engine::RuleStatus role_file_below_helpers(const engine::RuleCall& call,
                                           engine::Findings& findings);

// TFR502: "main.py" below an _helpers/ folder.
engine::RuleStatus main_module_below_helpers(const engine::RuleCall& call,
                                             engine::Findings& findings);

// TFR706 (role "rules"): a rule module named after a rule code instead of its policy.
engine::RuleStatus rule_code_file_name(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::role
