#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::dagster::boundaries {

// TPDG015: modules named at run time in a runtime module: each `__import__` and `import_module`
// call, and each quoted text that names a module of the package, of "tests" or of a tooling
// package, unless it stands on the line of such a call. Sorted by position, one per position.
rules::engine::RuleStatus no_dynamic_module_references(const rules::engine::RuleCall& call,
                                                       rules::engine::Findings& findings);

}  // namespace tovra::native::dagster::boundaries
