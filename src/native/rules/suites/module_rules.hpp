#pragma once

#include "native/rules/engine/rule_call.hpp"

// The rules on what a test module holds. Each reports only in the "test" scope, and only for
// the kinds of test file it names.
namespace tovra::native::rules::suites {

// TFT101 ("__init__.py"): a module that is more than empty or a docstring.
engine::RuleStatus init_module_faults(const engine::RuleCall& call, engine::Findings& findings);

// TFT102 (every test file): each relative import, at the statement.
engine::RuleStatus relative_imports(const engine::RuleCall& call, engine::Findings& findings);

// TFT103 (ordinary test files): each top-level function not named "test_...".
engine::RuleStatus non_test_functions(const engine::RuleCall& call, engine::Findings& findings);

// TFT104: the conditionals of the top-level functions and classes of "helpers.py" and
// "_test_helpers.py"; in ordinary test files, those of each test function.
engine::RuleStatus test_conditionals(const engine::RuleCall& call, engine::Findings& findings);

// TFT105 (ordinary test files): each module-level assignment of a private name after the first
// test function.
engine::RuleStatus private_assignments_after_tests(const engine::RuleCall& call,
                                                   engine::Findings& findings);

// TFT106 (every test file): each complex comprehension.
engine::RuleStatus complex_comprehensions(const engine::RuleCall& call, engine::Findings& findings);

// TFT301 (ordinary test files): a file name that does not start with "test_".
engine::RuleStatus unprefixed_file_name(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::suites
