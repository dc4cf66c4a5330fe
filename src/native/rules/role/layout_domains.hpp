#pragma once

#include "native/rules/engine/rule_call.hpp"

// How the domains below a scope root are arranged on disk, read at evaluation. Each finding
// points at the file that represents the folder it is about, so every request of that folder
// reports the same finding.
namespace tovra::native::rules::role {

// TFR306: a top-level domain holds role modules or role folders beside named subdomains (any
// scope but "tooling").
engine::RuleStatus mixed_domains(const engine::RuleCall& call, engine::Findings& findings);
// TFR308: sibling domains of the "root" scope root share an owner prefix, at least
// "min_shared_domain_prefix_packages" of them (absent or 0: silent).
engine::RuleStatus shared_owner_prefixes(const engine::RuleCall& call, engine::Findings& findings);
// TFR309: a leaf runtime package has no module below its main/ folder.
engine::RuleStatus leaf_main_entries(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::role
