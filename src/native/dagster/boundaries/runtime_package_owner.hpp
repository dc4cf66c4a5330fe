#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::dagster::boundaries {

// TPDG022: folders with generic names on the way to a runtime or test module ("helpers",
// "common", "shared", "base", "misc", "util", "lib", and "utils" below the first folder): one
// finding at line 1, column 0 for each. A test module's path is read below its test root and the
// package folder there. Reads the context only.
rules::engine::RuleStatus runtime_package_owner(const rules::engine::RuleCall& call,
                                                rules::engine::Findings& findings);

}  // namespace tovra::native::dagster::boundaries
