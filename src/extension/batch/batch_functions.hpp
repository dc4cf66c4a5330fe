#pragma once

#include "extension/binding/function.hpp"

// The batch functions of a check: the batch planned and evaluated in parallel (without the
// interpreter lock), its programs and the rule catalogue; then the three planning functions:
// which discovered files a check evaluates, which target owns each rule, and which targets
// belong to the current work. The planning functions hold the interpreter lock throughout (the
// work is small) and raise only for bad arguments and, in the selection, for patterns that
// select nothing.
namespace tovra::extension::batch {

// plan_native_execution_batch(requests, project_files, entrypoint_modules, major, minor) ->
// (NativeExecutionBatch, [[(key, operation, path, argument)]] per request, [unparsed indices]).
extern const binding::Function plan_native_execution_batch;

// evaluate_native_execution_batch(batch, observations) -> [[(code, path, line, column, message,
// remediation)]] per request; ValueError for a rule error or one answer map too many or few.
extern const binding::Function evaluate_native_execution_batch;

// native_execution_programs(batch) -> [ProgramHandle or None] per request.
extern const binding::Function native_execution_programs;

// native_rule_fact_families() -> [(code, [fact family names])], the 133 catalogue rows.
extern const binding::Function native_rule_fact_families;

// select_native_execution_files(paths, includes, excludes) -> (None, 0) when both pattern lists
// are empty, else ([selected indices], count not selected).
extern const binding::Function select_native_execution_files;

// plan_native_execution_owners(targets, rules) -> [([codes], [(code, owner key)])], one per target.
extern const binding::Function plan_native_execution_owners;

// partition_native_execution_targets(ordered_paths, work_paths) -> [indices of ordered paths].
extern const binding::Function partition_native_execution_targets;

}  // namespace tovra::extension::batch
