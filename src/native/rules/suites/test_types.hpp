#pragma once

#include "native/rules/engine/rule_call.hpp"

// The rules on the dataclasses that describe a folder's test cases, kept in the folder's
// "_test_types.py". Each reports only in the "test" scope.
namespace tovra::native::rules::suites {

// TFT201 ("_test_types.py"): each dataclass without a "description" field.
engine::RuleStatus undescribed_case_types(const engine::RuleCall& call, engine::Findings& findings);

// TFT202 ("_test_types.py"): each dataclass without a field named "expected_...".
engine::RuleStatus case_types_without_expectations(const engine::RuleCall& call,
                                                   engine::Findings& findings);

// TFT203 (ordinary test files): each module-level import from another folder's test types
// module, at the statement.
engine::RuleStatus local_test_types_import_faults(const engine::RuleCall& call,
                                                  engine::Findings& findings);

// TFT204 (ordinary test files): a finding without position unless the answers say that the
// "_test_types.py" beside the file is a file.
engine::RuleStatus missing_test_types_module(const engine::RuleCall& call,
                                             engine::Findings& findings);

}  // namespace tovra::native::rules::suites
