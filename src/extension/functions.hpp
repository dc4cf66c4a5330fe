#pragma once

#include "extension/binding/function.hpp"

// Every Python function of the module, by area: each is defined in a file of its area and
// registered by a row of the registration table (registration.cpp).

// Python functions that give the front end direct access to the syntax layer.
namespace tovra::extension::facts {

// backend_version() -> "0.1.0"
extern const binding::Function backend_version;

// check_syntax(source, major, minor) -> None, or (line, column, message) of the earliest error
extern const binding::Function check_syntax;

// parse_program(source, major, minor) -> ProgramHandle; ValueError(message) when refused
extern const binding::Function parse_program;

// parse_programs(sources, major, minor) -> [ProgramHandle | None], in input order, parsed on the
// worker pool without the interpreter lock
extern const binding::Function parse_programs;

// list_syntax_nodes(source, major, minor) -> [(kind, (line, column, end line, end column) | None)]
// breadth first; ValueError(message) when refused
extern const binding::Function list_syntax_nodes;

// locate_byte_offset(source, offset) -> (line, byte column)
extern const binding::Function locate_byte_offset;

}  // namespace tovra::extension::facts

// Python functions that hand a program's fact families to the front end as model objects. Each
// takes (handle, path): a ProgramHandle and the caller's path object, passed on unchanged into
// every location built. The mapping functions take the handle alone and answer plain tuples.
namespace tovra::extension::facts {

// annotation_facts(handle, path) -> AnnotationFacts(missing parameter, return, local, module
// variable and class attribute annotations)
extern const binding::Function annotation_facts;

// comment_facts(handle, path) -> tuple of CommentFact(path, line, column, text)
extern const binding::Function comment_facts;

// dataclass_facts(handle, path) -> tuple of DataclassFact, one per top-level dataclass
extern const binding::Function dataclass_facts;

// module_declaration_facts(handle, path) -> ModuleDeclarationFacts
extern const binding::Function module_declaration_facts;

// reference_facts(handle, path) -> ReferenceFacts(imports, events), the events holding the very
// ImportFact objects of the imports
extern const binding::Function reference_facts;

// test_module_facts(handle, path) -> PytestModuleFacts
extern const binding::Function test_module_facts;

// hygiene_facts(handle, path) -> HygieneFacts(six tuples of SourceLocation)
extern const binding::Function hygiene_facts;

// control_flow_facts(handle, path) -> (tuple of FunctionConditionalFact, tuple of SourceLocation
// of complex comprehensions, tuple of SourceLocation of test conditionals)
extern const binding::Function control_flow_facts;

// function_contract_facts(handle, path) -> tuple of FunctionContractFact(name, location,
// category, annotation_text, yields, value_return), or None when an annotation of the module
// is not written back
extern const binding::Function function_contract_facts;

// mapping_index_facts(handle) -> the mapping index as nested tuples (imports, functions with
// their parameters and statements, classes with their attributes); built on every call, without
// the interpreter lock
extern const binding::Function mapping_index_facts;

// mapping_declaration_facts(handle) -> the same shape holding only what identifies each
// declaration (names, lines, class names, bases)
extern const binding::Function mapping_declaration_facts;

// function_facts(handle, path) -> FunctionFacts(every FunctionMetricFact, the module-level ones)
extern const binding::Function function_facts;

// project_facts(handle, path) -> (tuple of ProjectFunctionFact(name, meaningful_result),
// ProjectCallFacts(tuple of DiscardedProjectCallFact(location, qualifier, callee))), extracted
// afresh on every call
extern const binding::Function project_facts;

// parameter_mutation_facts(handle, path) -> tuple of ParameterMutationFact(function name,
// parameter name, location, returned, dunder, setter), one per function and mutated parameter
extern const binding::Function parameter_mutation_facts;

// outer_state_mutation_facts(handle, path) -> tuple of OuterStateMutationFact(SourceRange)
extern const binding::Function outer_state_mutation_facts;

// parameter_mutation_occurrence_facts(handle, path) -> tuple of
// ParameterMutationOccurrenceFact(function name, parameter name, kind, location, returned,
// dunder, setter), one per mutating place and function
extern const binding::Function parameter_mutation_occurrence_facts;

// test_function_facts(handle, path) -> tuple of PytestFunctionFact, one per test function
extern const binding::Function test_function_facts;

// evaluate_rule_call_facts(handle, path) -> tuple of EvaluateRuleCallFact, one per call of
// tovra.evaluate_rule; extracted afresh on every call
extern const binding::Function evaluate_rule_call_facts;
// class_declaration_facts(handle, path) -> tuple of ClassDeclarationFact, its methods as
// ClassMethodFact objects that share one DefinitionIdentity of their class
extern const binding::Function class_declaration_facts;

// assignment_reference_facts(handle, path) -> tuple of AssignmentReferenceFact
extern const binding::Function assignment_reference_facts;

// named_call_facts(handle, path) -> tuple of NamedCallFact (11 arguments)
extern const binding::Function named_call_facts;

// local_call_edge_facts(handle, path) -> tuple of LocalCallEdgeFact
extern const binding::Function local_call_edge_facts;

// comparison_facts(handle, path) -> tuple of ComparisonFact
extern const binding::Function comparison_facts;

}  // namespace tovra::extension::facts

// Python functions that list and fingerprint the Python sources of a repository.
namespace tovra::extension::snapshot {

// walk_python_files(roots) -> one list per root of (Path, Path | None, list[str] | None)
extern const binding::Function walk_python_files;

// hash_source_files(paths) -> one 64-digit SHA-256 str (or None) per path
extern const binding::Function hash_source_files;

}  // namespace tovra::extension::snapshot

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

// The Python functions of the result cache. Each converts its arguments with the interpreter
// lock held and runs the store's work without it (except cache_mutate_batch, whose decision calls
// back into Python). A store that cannot be opened answers "unavailable" rather than raising.
namespace tovra::extension::cache {

// cache_encode_record(kind, payload, payload_is_validated, maximum_decoded_bytes) -> bytes
extern const binding::Function cache_encode_record;

// cache_decode_record(data, expected_kind, maximum_decoded_bytes) -> None | (kind, payload, fp)
extern const binding::Function cache_decode_record;

// cache_read_batch(repo_root, reads, maximum_decoded_bytes)
//   -> (available, [None | (kind, payload, fingerprint)], metrics)
extern const binding::Function cache_read_batch;

// cache_write_batch(repo_root, writes) -> (committed, metrics)
extern const binding::Function cache_write_batch;

// cache_mutate_batch(repo_root, reads, maximum_decoded_bytes, mutate) -> (available, mutated,
// metrics); mutate(records) answers None or (writes, prune_prefix, retained_keys, deleted_keys).
extern const binding::Function cache_mutate_batch;

// cache_replay_generation(repo_root, global_fingerprint, targets, maximum_decoded_bytes)
//   -> (None | (targets, plain_output, color_output, exit_code, index_fingerprint), metrics)
extern const binding::Function cache_replay_generation;

// cache_plan_generation(repo_root, global_fingerprint, targets, allow_edit, maximum_decoded_bytes)
//   -> (None | (mode, index_fingerprint, retained_entries, cached_payloads, contributions,
//               to_evaluate, reused_count, uncached_count, invalidated_count), metrics)
extern const binding::Function cache_plan_generation;

// cache_publish_generation(repo_root, global_fingerprint, expected_index_fingerprint,
//                          retained_entries, evaluations, options)
//   -> ((published_count, skipped_count, not_applied, rejected, new_index_fingerprint), metrics)
// options: (keep_all_observations, maximum_decoded_bytes).
extern const binding::Function cache_publish_generation;

// cache_store_check_output(repo_root, global_fingerprint, expected_index_fingerprint, surface,
//                          maximum_decoded_bytes) -> (stored, metrics)
// surface: (targets, plain_output, color_output, exit_code).
extern const binding::Function cache_store_check_output;

}  // namespace tovra::extension::cache

namespace tovra::extension::memory {

// The Python functions of the memory index. Each converts its arguments with the interpreter
// lock held, runs one engine operation (without the lock, except for the schema functions, which
// read constant data) and converts the result. Engine errors raise RuntimeError with the error's
// text; a signal handler that raises during a read of the index (Ctrl-C) ends the read with its
// exception.

extern const binding::Function memory_dependency_probe;
extern const binding::Function memory_summary;
extern const binding::Function memory_rebuild;
extern const binding::Function memory_check;
extern const binding::Function memory_archive;
extern const binding::Function memory_sync;
extern const binding::Function memory_overview;
extern const binding::Function memory_schema_sql;
extern const binding::Function memory_schema;
extern const binding::Function memory_relation_schema;
extern const binding::Function memory_query;
extern const binding::Function memory_graph;

}  // namespace tovra::extension::memory
