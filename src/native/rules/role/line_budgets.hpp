#pragma once

#include "native/rules/engine/rule_call.hpp"

// Line budgets of source files, read from the context's thresholds: without its key a budget
// reports nothing; a file over it gets one finding without position. Lines are counted as
// Python's str.splitlines counts them.
namespace tovra::native::rules::role {

// TFR601 ("max_file_lines"): any file ("source file has N lines").
engine::RuleStatus source_file_lines(const engine::RuleCall& call, engine::Findings& findings);
// TFR703 ("max_script_entrypoint_lines"): direct scripts ("direct script has N lines (limit: L)").
engine::RuleStatus direct_script_lines(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::role
