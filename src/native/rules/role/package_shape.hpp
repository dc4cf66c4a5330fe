#pragma once

#include "native/rules/engine/rule_call.hpp"

// The shape of package initialisers and of modules as a whole.
namespace tovra::native::rules::role {

// TFR402: an "__init__.py" below the scope root holds more than a docstring ("nested
// __init__.py must be empty", no position).
engine::RuleStatus nested_initialiser_content(const engine::RuleCall& call,
                                              engine::Findings& findings);
// TFR403: a module other than "__init__.py", and not of the "exceptions" role, only re-exports
// ("internal modules must not be re-export shims", no position).
engine::RuleStatus reexport_shims(const engine::RuleCall& call, engine::Findings& findings);
// TFR406: the scope root's "__init__.py" holds only its docstring, imports and one `__all__`
// assignment: a position at every other statement, and a text at every later `__all__`.
engine::RuleStatus public_surface(const engine::RuleCall& call, engine::Findings& findings);
// TFR501: a "classes" module other than "__init__.py" defines exactly one top-level class
// ("classes modules must define one class", no position).
engine::RuleStatus one_class_per_module(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::role
