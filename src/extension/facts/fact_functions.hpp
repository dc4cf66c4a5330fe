#pragma once

#include "extension/binding/function.hpp"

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
