#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::rules::layer {

// TFL001: every relative `from` import, at the statement.
engine::RuleStatus relative_imports(const engine::RuleCall& call, engine::Findings& findings);

// TFL002: every `from` import of "*", at the statement.
engine::RuleStatus star_imports(const engine::RuleCall& call, engine::Findings& findings);

// TFL103 (root scope): imports of the package's own top level, outside its "__init__.py" and the
// rule exemplars.
engine::RuleStatus own_package_imports(const engine::RuleCall& call, engine::Findings& findings);

// TFL301 (root scope): absolute imports of a tooling package.
engine::RuleStatus tooling_imports(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::layer
