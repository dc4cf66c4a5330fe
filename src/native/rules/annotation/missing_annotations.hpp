#pragma once

#include "native/rules/engine/rule_call.hpp"

// The annotation rules: one finding with a message per row of the program's annotation facts,
// at the row's position, in row order. Which constructs lack an annotation is decided when the
// facts are extracted.
namespace tovra::native::rules::annotation {

// TFA001: function parameters without an annotation.
engine::RuleStatus unannotated_parameters(const engine::RuleCall& call,
                                          engine::Findings& findings);

// TFA002: functions without a return annotation.
engine::RuleStatus missing_return_annotations(const engine::RuleCall& call,
                                              engine::Findings& findings);

// TFA101: module-level variables without an annotation.
engine::RuleStatus unannotated_module_variables(const engine::RuleCall& call,
                                                engine::Findings& findings);

// TFA102: class attributes without an annotation.
engine::RuleStatus unannotated_class_attributes(const engine::RuleCall& call,
                                                engine::Findings& findings);

// TFA103: first bindings of local variables without an annotation, except those that assign a
// plain literal to a single name.
engine::RuleStatus unannotated_locals(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::annotation
