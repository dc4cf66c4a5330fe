#pragma once

#include "native/rules/engine/rule_call.hpp"

// How the folders inside a role package are arranged on disk, read at evaluation. One file
// represents each folder (its "__init__.py", else its first module in path order); only that
// file reports the folder: modules beside Python buckets, too many modules, buckets nested too
// deep ("max_role_depth") and buckets named after a role. Missing limits are 0.
namespace tovra::native::rules::role {

// TFR301: folders of a "_helpers" package ("max_helpers_container_modules").
engine::RuleStatus helpers_containers(const engine::RuleCall& call, engine::Findings& findings);
// TFR302: folders of a "main" package ("max_main_container_modules").
engine::RuleStatus main_containers(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::role
