#pragma once

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::dagster::allowlists {

// Both rules look at the whole project once per check: they run only for the runtime module
// defs/__init__.py, read the project plane and the configured roots, and report one finding
// per offending entry with the entry's path (line 1, column 0), sorted bytewise, each once.

// TPDG020: below the first runtime root, only the folders "defs", "utils" and "__pycache__"
// and the files "__init__.py" and "definitions.py".
rules::engine::RuleStatus source_root_allowlist(const rules::engine::RuleCall& call,
                                                rules::engine::Findings& findings);

// TPDG023: below each test root, only the folders "unit", "integration", "e2e", "dbt" and
// "__pycache__"; a file directly in a test root is an offending entry too.
rules::engine::RuleStatus test_root_allowlist(const rules::engine::RuleCall& call,
                                              rules::engine::Findings& findings);

}  // namespace tovra::native::dagster::allowlists
