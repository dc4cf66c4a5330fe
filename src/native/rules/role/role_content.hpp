#pragma once

#include "native/rules/engine/rule_call.hpp"

// What a module of a role may hold at its top level: a position finding at every other
// statement. Each rule applies to its role only (the whole role text); a module without a role
// has none of them.
namespace tovra::native::rules::role {

// TFR001, "models": imports and model classes.
engine::RuleStatus models_content(const engine::RuleCall& call, engine::Findings& findings);
// TFR002, "types": imports, assignments, type alias statements, TYPE_CHECKING import blocks and
// type classes.
engine::RuleStatus types_content(const engine::RuleCall& call, engine::Findings& findings);
// TFR003, "constants": imports and assignments.
engine::RuleStatus constants_content(const engine::RuleCall& call, engine::Findings& findings);
// TFR004, "exceptions": imports and exception classes.
engine::RuleStatus exceptions_content(const engine::RuleCall& call, engine::Findings& findings);
// TFR704, "rules" modules of the tooling scope other than "__init__.py": imports, TYPE_CHECKING
// import blocks and `@rule` functions; the findings carry a text.
engine::RuleStatus rules_content(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::role
