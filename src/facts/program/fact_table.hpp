#pragma once

// The one table of a program's fact families. The slots of FactRowCache, the accessors
// `<family>_rows()` of ProgramHandle and the dispatch of `extract_rows` are all made from it.
//
// Adding a family:
//   1. Its folder src/facts/families/<slot>/: models.hpp with the row types and the slot's value
//      type, and extract_<slot>.hpp/.cpp with the extractor, which takes what the parse holds,
//      `(const program::ParsedProgram&)` (parsed_program.hpp: the tree, tokens, source, line
//      index, target version and the walks families share), and returns the slot's value.
//      Private helpers go under detail/.
//   2. Here: the include of extract_<slot>.hpp, one line in TOVRA_FACT_SLOTS, and one line in
//      TOVRA_FACT_FAMILIES for each family code the slot serves.
// A family code without a line has no slot and no accessor, and `extract_rows` faults for it.
//
// src/facts/families/comment/ is the model to copy.

#include "facts/families/annotation/extract_annotation.hpp"
#include "facts/families/class_declaration/extract_class_declaration.hpp"
#include "facts/families/comment/extract_comment.hpp"
#include "facts/families/contract/extract_contract.hpp"
#include "facts/families/control_flow/extract_control_flow.hpp"
#include "facts/families/dataclass/extract_dataclass.hpp"
#include "facts/families/declaration/extract_declaration.hpp"
#include "facts/families/function/extract_function.hpp"
#include "facts/families/hygiene/extract_hygiene.hpp"
#include "facts/families/outer_state_mutation/extract_outer_state_mutation.hpp"
#include "facts/families/parameter_mutation/extract_parameter_mutation.hpp"
#include "facts/families/project/extract_project.hpp"
#include "facts/families/reference/extract_reference.hpp"
#include "facts/families/rule_call/extract_rule_call.hpp"
#include "facts/families/rule_reference/extract_rule_reference.hpp"
#include "facts/families/test_function/extract_test_function.hpp"
#include "facts/families/test_module/extract_test_module.hpp"

// X(slot, value type, extractor): one once-only slot per extraction, named after its folder.
#define TOVRA_FACT_SLOTS(X)                                                                        \
    X(annotation, families::annotation::AnnotationRows, families::annotation::extract_annotations) \
    X(class_declaration, families::class_declaration::ClassDeclarationRows,                        \
      families::class_declaration::extract_class_declarations)                                     \
    X(comment, families::comment::CommentRows, families::comment::extract_comment)                 \
    X(contract, families::contract::FunctionContractRows,                                          \
      families::contract::function_contract_rows)                                                  \
    X(control_flow, families::control_flow::ControlFlowRows,                                       \
      families::control_flow::extract_control_flow)                                                \
    X(dataclass, families::dataclass::DataclassRows, families::dataclass::dataclass_rows)          \
    X(declaration, families::declaration::ModuleDeclarationRows,                                   \
      families::declaration::extract_module_declarations)                                          \
    X(function, families::function::FunctionMetricRows, families::function::function_metric_rows)  \
    X(hygiene, families::hygiene::HygieneRows, families::hygiene::extract_hygiene)                 \
    X(outer_state_mutation, families::outer_state_mutation::OuterStateMutationRows,                \
      families::outer_state_mutation::extract_outer_state_mutations)                               \
    X(parameter_mutation, families::parameter_mutation::ParameterMutationFamilies,                 \
      families::parameter_mutation::extract_parameter_mutations)                                   \
    X(project, families::project::ProjectRows, families::project::extract_project_facts)           \
    X(reference, families::reference::ReferenceRows, families::reference::reference_rows)          \
    X(rule_call, families::rule_call::RuleCallRows, families::rule_call::extract_rule_calls)       \
    X(rule_reference, families::rule_reference::RuleReferenceRows,                                 \
      families::rule_reference::extract_rule_references)                                           \
    X(test_function, families::test_function::TestFunctionRows,                                    \
      families::test_function::extract_test_functions)                                             \
    X(test_module, families::test_module::TestModuleRows, families::test_module::test_module_rows)

// X(family, slot, part): the code FactFamily::<family>, the slot that holds its rows, and which
// part of the slot's value the rows are: `whole`, or `first` / `second` of the pair that one
// extraction builds for two families. Its accessor is `<family>_rows()`. The enumeration
// FactFamily and its count are made from these lines, numbered in their order.
#define TOVRA_FACT_FAMILIES(X)                                   \
    X(annotation, annotation, whole)                             \
    X(assignment_reference, rule_reference, first)               \
    X(class_declaration, class_declaration, whole)               \
    X(comment, comment, whole)                                   \
    X(comparison, rule_reference, second)                        \
    X(contract, contract, whole)                                 \
    X(control_flow, control_flow, whole)                         \
    X(dataclass, dataclass, whole)                               \
    X(declaration, declaration, whole)                           \
    X(function, function, whole)                                 \
    X(hygiene, hygiene, whole)                                   \
    X(local_call_edge, rule_call, second)                        \
    X(named_call, rule_call, first)                              \
    X(outer_state_mutation, outer_state_mutation, whole)         \
    X(parameter_mutation, parameter_mutation, first)             \
    X(parameter_mutation_occurrence, parameter_mutation, second) \
    X(project, project, whole)                                   \
    X(reference, reference, whole)                               \
    X(test_function, test_function, whole)                       \
    X(test_module, test_module, whole)
