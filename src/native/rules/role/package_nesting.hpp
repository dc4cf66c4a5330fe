#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::rules::role {

// TFR204 (root scope): each generic folder of the file's path that anchors a package, outermost
// first.
engine::RuleStatus generic_owner_directories(const engine::RuleCall& call,
                                             engine::Findings& findings);

// TFR304: support modules in nested packages without a role folder.
engine::RuleStatus nested_direct_modules(const engine::RuleCall& call, engine::Findings& findings);

// TFR305: two nested folders below the domain, neither of them a role folder.
engine::RuleStatus nested_direct_subpackages(const engine::RuleCall& call,
                                             engine::Findings& findings);

// TFR307: ad hoc modules directly in a top-level domain.
engine::RuleStatus top_level_direct_modules(const engine::RuleCall& call,
                                            engine::Findings& findings);

// TFR405: an entry module whose name is also a package folder beside it.
engine::RuleStatus main_entry_collisions(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::role
