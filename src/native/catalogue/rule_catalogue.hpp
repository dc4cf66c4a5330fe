/*
 * Ties each rule code to the function that reports it and to the static lists of fact families and
 * options that belong to it. A row stores only views and a function, so the named arrays come
 * first and the table then refers to them, which also lets many rows share one list. The code text
 * identifies a row, while the function does not: several codes can name the same function, and a
 * rule's call carries the code to report under. The lookups declared at the end work on this
 * table, so a new rule becomes known by gaining a row here.
 */
#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <string_view>

#include "native/dagster/allowlists/root_allowlists.hpp"
#include "native/dagster/assets/asset_callback_signature.hpp"
#include "native/dagster/assets/asset_package_layout.hpp"
#include "native/dagster/assets/assets_delegate_to_main.hpp"
#include "native/dagster/assets/assets_module_shape.hpp"
#include "native/dagster/assets/import_boundaries.hpp"
#include "native/dagster/assets/main_module_shape.hpp"
#include "native/dagster/boundaries/dynamic_module_references.hpp"
#include "native/dagster/boundaries/private_classes_shape.hpp"
#include "native/dagster/boundaries/private_helper_boundary.hpp"
#include "native/dagster/boundaries/runtime_package_owner.hpp"
#include "native/dagster/boundaries/tooling_import_boundary.hpp"
#include "native/dagster/definitions/asset_config_shape.hpp"
#include "native/dagster/definitions/definition_module_layout.hpp"
#include "native/dagster/definitions/definition_public_surface.hpp"
#include "native/dagster/definitions/operational_resource_layout.hpp"
#include "native/dagster/definitions/private_support_imports.hpp"
#include "native/dagster/definitions/provider_type_honesty.hpp"
#include "native/dagster/loader/autoload_external_discovery.hpp"
#include "native/dagster/placement/placement.hpp"
#include "native/rules/annotation/missing_annotations.hpp"
#include "native/rules/engine/rule_call.hpp"
#include "native/rules/hygiene/comments.hpp"
#include "native/rules/hygiene/hygiene_positions.hpp"
#include "native/rules/hygiene/import_time_calls.hpp"
#include "native/rules/hygiene/tooling_comprehensions.hpp"
#include "native/rules/layer/domain_boundaries.hpp"
#include "native/rules/layer/helper_classes.hpp"
#include "native/rules/layer/import_statements.hpp"
#include "native/rules/layer/public_entries.hpp"
#include "native/rules/naming/naming_faults.hpp"
#include "native/rules/role/custom_rule_coverage.hpp"
#include "native/rules/role/direct_scripts.hpp"
#include "native/rules/role/entry_modules.hpp"
#include "native/rules/role/file_names.hpp"
#include "native/rules/role/helpers_role.hpp"
#include "native/rules/role/layout_containers.hpp"
#include "native/rules/role/layout_domains.hpp"
#include "native/rules/role/line_budgets.hpp"
#include "native/rules/role/outside_role.hpp"
#include "native/rules/role/package_nesting.hpp"
#include "native/rules/role/package_shape.hpp"
#include "native/rules/role/private_definitions.hpp"
#include "native/rules/role/role_content.hpp"
#include "native/rules/role/tool_packages.hpp"
#include "native/rules/shape/function_metrics.hpp"
#include "native/rules/shape/module_shape.hpp"
#include "native/rules/shape/mutations.hpp"
#include "native/rules/shape/project_results.hpp"
#include "native/rules/suites/module_rules.hpp"
#include "native/rules/suites/test_function_conventions.hpp"
#include "native/rules/suites/test_layout.hpp"
#include "native/rules/suites/test_types.hpp"

namespace tovra::native::catalogue {

// One rule code of the catalogue.
struct RuleEntry {
    // A view, not a copy: the rows below fill it with string literals, which live for the whole
    // program, whereas a row built from a temporary string would leave it dangling. It must stay
    // unique, because the function cannot tell rows apart; TFN001 to TFN004 all name
    // naming_faults. The table is not sorted by this text, as TFR307 stands before TFR306 and
    // TFS101 before TFS010, so a binary search over the codes would miss some of them.
    std::string_view code;
    // The fact families its rule reads, forced before evaluation; empty when the rule reads only
    // the context, the project plane or the disk.
    std::span<const std::string_view> fact_families;
    // The rule that reports the code: a function of the core pack (rules/<family>/) or of the
    // framework pack (dagster/<module>/). Every line has one.
    rules::engine::RuleFunction rule;
    // The options the rule declares; a request's options are checked against them before any
    // rule runs.
    std::span<const std::string_view> options = {};
};

// The fact-family lists of the catalogue's lines (names of fact_family_names.hpp).
inline constexpr std::string_view kAnnotations[] = {"annotations"};
// Shared by six TFH rows, so adding a family here forces it for all six. A rule that alone needs
// one more family should get its own list instead.
inline constexpr std::string_view kHygiene[] = {"hygiene"};
// Kept apart from kHygiene although its one row, TFH002, is also a hygiene rule: a request for
// that code then does not force the "hygiene" family, and the other way round.
inline constexpr std::string_view kComments[] = {"comments"};
// Crosses rule groups: TFH006, TFS131 and TFT106 name three different functions but read this one
// family, so a change to its rows has to be checked against all three.
inline constexpr std::string_view kComplexComprehensions[] = {"complex_comprehensions"};
// The widest shared list besides kReferences and kNone, used by TFH009, by many TFR role rules and
// by TPDG rules on layout and placement. Renaming the family means changing this text and the two
// lists below that repeat it, kFunctionDeclarations and kDeclarationReferences.
inline constexpr std::string_view kModuleDeclarations[] = {"module_declarations"};
// Serves TFN001 to TFN004, whose rows also share one function. Their four rows therefore differ in
// the code alone, and asking for several of them needs the same single family.
inline constexpr std::string_view kFunctionContracts[] = {"function_contracts"};
// Used by the TFS size and argument rules and by TPDG002 and TPDG007. The last one shows the use:
// it walks function rows and takes the line and column of its findings from them.
inline constexpr std::string_view kFunctions[] = {"functions"};
// The first list with two names: the span made from it has length 2, and both families are needed
// for TFS101, its only row.
inline constexpr std::string_view kProjectCalls[] = {"project_calls", "project_functions"};
// Read by TFS102 and TFS110, which name different functions over the same facts, so a change in
// what the family holds can alter the findings of both codes.
inline constexpr std::string_view kParameterMutations[] = {"parameter_mutations"};
// Used by TFS130 alone. It is a separate family from "parameter_mutations", so neither mutation
// list can stand in for the other.
inline constexpr std::string_view kOuterStateMutations[] = {"outer_state_mutations"};
// Joins a shape rule, TFS201, with two test-suite rules, TFT201 and TFT202. Code that treats this
// family as belonging only to production modules or only to tests would break one side.
inline constexpr std::string_view kDataclasses[] = {"dataclasses"};
// Covers every TFL row as well as TFT102, TFT203 and three TPDG import rules. The import rows that
// a rule gets from reference_rows() belong to this family, so a rule that starts to look at
// imports needs it in its list.
inline constexpr std::string_view kReferences[] = {"references"};
// Used by TFT101, TFT103 and TFT105. Rules on single test functions use "test_functions" instead,
// so moving a rule between the two kinds means changing its list too.
inline constexpr std::string_view kTestModule[] = {"test_module"};
// TFT104 needs two families at once. Replacing this list with kTestFunctions would leave
// "function_conditionals" undeclared for it.
inline constexpr std::string_view kTestConditionals[] = {"test_functions", "function_conditionals"};
// Eleven rows use this list and all name test_function_conventions. Two more codes of that same
// function, TFT403 and TFT413, use the longer list below, so the needed families depend on the
// code and not on the function.
inline constexpr std::string_view kTestFunctions[] = {"test_functions"};
// For TFT403 and TFT413 only. Keeping "references" out of the shorter list spares the other codes
// of test_function_conventions from having it forced when they are requested alone.
inline constexpr std::string_view kTestFunctionReferences[] = {"test_functions", "references"};
// For TPDG003, which takes its callbacks from function rows and then searches the import rows for
// the main entry. Dropping either name would leave one half of that check undeclared.
inline constexpr std::string_view kFunctionReferences[] = {"functions", "references"};
// For TPDG004. The names overlap with kFunctions and kModuleDeclarations, but a row holds a single
// span, so a rule needing both families requires an array that lists both.
inline constexpr std::string_view kFunctionDeclarations[] = {"functions", "module_declarations"};
// For TPDG013, which needs no import facts declared. The rules that combine calls with imports use
// kNamedCallReferences.
inline constexpr std::string_view kNamedCalls[] = {"named_calls"};
// For TPDG014, the only row that names "class_declarations". Removing that row would leave the
// family without a reader in this table.
inline constexpr std::string_view kClassFunctions[] = {"class_declarations", "functions"};
// Shared by TPDG015 and TPDG024. The second is also the one row that declares an option, which
// shows that families and options are set independently of each other.
inline constexpr std::string_view kNamedCallReferences[] = {"named_calls", "references"};
// For TPDG018, the only row that needs both families together. The order of names differs from
// list to list, so readers should look for a name and not for a position.
inline constexpr std::string_view kDeclarationReferences[] = {"module_declarations", "references"};
// A span and not an array like its neighbours, because C++ has no arrays of length zero. Its size
// is 0, so a loop over the families of such a row does nothing. It suits rules such as TPDG020,
// which reads the project plane and the configured roots but no facts of the module's program. A
// rule that begins to read program facts must move to another list.
inline constexpr std::span<const std::string_view> kNone;

// The option lists of the catalogue's lines.
inline constexpr std::string_view kLoaderBoundaryOptions[] = {"approved_loader_boundaries"};

// Every rule code the engine knows, in catalogue order: the code, the fact families its rule
// reads, its rule and, for the few that have them, its options. Dispatch, option validation,
// fact forcing and `native_rule_fact_families` all read this table.
inline constexpr RuleEntry RULE_FACT_FAMILIES[] = {
    {"TFA001", kAnnotations, rules::annotation::unannotated_parameters},
    {"TFA002", kAnnotations, rules::annotation::missing_return_annotations},
    {"TFA101", kAnnotations, rules::annotation::unannotated_module_variables},
    {"TFA102", kAnnotations, rules::annotation::unannotated_class_attributes},
    {"TFA103", kAnnotations, rules::annotation::unannotated_locals},
    {"TFH001", kHygiene, rules::hygiene::multiline_docstrings},
    {"TFH002", kComments, rules::hygiene::comments},
    {"TFH003", kHygiene, rules::hygiene::generic_raises},
    {"TFH004", kHygiene, rules::hygiene::asserts},
    {"TFH005", kHygiene, rules::hygiene::swallowing_handlers},
    {"TFH006", kComplexComprehensions, rules::hygiene::tooling_comprehensions},
    {"TFH007", kHygiene, rules::hygiene::comparison_strings},
    {"TFH008", kHygiene, rules::hygiene::comparison_numbers},
    {"TFH009", kModuleDeclarations, rules::hygiene::import_time_calls},
    {"TFN001", kFunctionContracts, rules::naming::naming_faults},
    {"TFN002", kFunctionContracts, rules::naming::naming_faults},
    {"TFN003", kFunctionContracts, rules::naming::naming_faults},
    {"TFN004", kFunctionContracts, rules::naming::naming_faults},
    {"TFS001", kFunctions, rules::shape::module_function_statements},
    {"TFS002", kFunctions, rules::shape::module_function_calls},
    {"TFS003", kFunctions, rules::shape::module_function_locals},
    {"TFS101", kProjectCalls, rules::shape::discarded_project_results},
    {"TFS010", kFunctions, rules::shape::function_arguments},
    {"TFS011", kFunctions, rules::shape::function_statements},
    {"TFS102", kParameterMutations, rules::shape::helper_parameter_mutations},
    {"TFS110", kParameterMutations, rules::shape::parameter_mutations},
    {"TFS120", kFunctions, rules::shape::positional_arguments},
    {"TFS130", kOuterStateMutations, rules::shape::outer_state_mutations},
    {"TFS131", kComplexComprehensions, rules::shape::complex_comprehensions},
    {"TFS201", kDataclasses, rules::shape::unfrozen_model_dataclasses},
    {"TFL001", kReferences, rules::layer::relative_imports},
    {"TFL002", kReferences, rules::layer::star_imports},
    {"TFL101", kReferences, rules::layer::internal_imports},
    {"TFL102", kReferences, rules::layer::internal_imports},
    {"TFL103", kReferences, rules::layer::own_package_imports},
    {"TFL104", kReferences, rules::layer::private_main_entry_imports},
    {"TFL105", kReferences, rules::layer::unimported_public_entries},
    {"TFL110", kReferences, rules::layer::private_helper_classes},
    {"TFL301", kReferences, rules::layer::tooling_imports},
    {"TFR001", kModuleDeclarations, rules::role::models_content},
    {"TFR002", kModuleDeclarations, rules::role::types_content},
    {"TFR003", kModuleDeclarations, rules::role::constants_content},
    {"TFR004", kModuleDeclarations, rules::role::exceptions_content},
    {"TFR101", kModuleDeclarations, rules::role::models_outside_role},
    {"TFR102", kModuleDeclarations, rules::role::types_outside_role},
    {"TFR103", kModuleDeclarations, rules::role::constants_outside_role},
    {"TFR104", kModuleDeclarations, rules::role::exceptions_outside_role},
    {"TFR201", kNone, rules::role::purpose_hiding_file},
    {"TFR202", kNone, rules::role::helpers_module_file},
    {"TFR203", kNone, rules::role::classes_module_file},
    {"TFR204", kNone, rules::role::generic_owner_directories},
    {"TFR205", kModuleDeclarations, rules::role::helper_classes},
    {"TFR301", kNone, rules::role::helpers_containers},
    {"TFR302", kNone, rules::role::main_containers},
    {"TFR303", kNone, rules::role::role_file_below_helpers},
    {"TFR304", kNone, rules::role::nested_direct_modules},
    {"TFR305", kNone, rules::role::nested_direct_subpackages},
    {"TFR307", kNone, rules::role::top_level_direct_modules},
    {"TFR306", kNone, rules::role::mixed_domains},
    {"TFR308", kNone, rules::role::shared_owner_prefixes},
    {"TFR309", kNone, rules::role::leaf_main_entries},
    {"TFR401", kModuleDeclarations, rules::role::entry_module_shape},
    {"TFR402", kModuleDeclarations, rules::role::nested_initialiser_content},
    {"TFR403", kModuleDeclarations, rules::role::reexport_shims},
    {"TFR404", kModuleDeclarations, rules::role::helper_exports},
    {"TFR405", kNone, rules::role::main_entry_collisions},
    {"TFR406", kModuleDeclarations, rules::role::public_surface},
    {"TFR501", kModuleDeclarations, rules::role::one_class_per_module},
    {"TFR502", kNone, rules::role::main_module_below_helpers},
    {"TFR503", kModuleDeclarations, rules::role::private_definitions_after_functions},
    {"TFR601", kNone, rules::role::source_file_lines},
    {"TFR701", kModuleDeclarations, rules::role::direct_script_shape},
    {"TFR702", kModuleDeclarations, rules::role::direct_script_delegation},
    {"TFR703", kNone, rules::role::direct_script_lines},
    {"TFR704", kModuleDeclarations, rules::role::rules_content},
    {"TFR705", kNone, rules::role::tool_package_layout},
    {"TFR706", kNone, rules::role::rule_code_file_name},
    {"TFR707", kNone, rules::role::custom_rule_coverage},
    {"TFT001", kNone, rules::suites::layout_faults},
    {"TFT002", kNone, rules::suites::layout_faults},
    {"TFT003", kNone, rules::suites::layout_faults},
    {"TFT004", kNone, rules::suites::layout_faults},
    {"TFT005", kNone, rules::suites::layout_faults},
    {"TFT006", kNone, rules::suites::layout_faults},
    {"TFT007", kNone, rules::suites::layout_faults},
    {"TFT008", kNone, rules::suites::layout_faults},
    {"TFT101", kTestModule, rules::suites::init_module_faults},
    {"TFT102", kReferences, rules::suites::relative_imports},
    {"TFT103", kTestModule, rules::suites::non_test_functions},
    {"TFT104", kTestConditionals, rules::suites::test_conditionals},
    {"TFT105", kTestModule, rules::suites::private_assignments_after_tests},
    {"TFT106", kComplexComprehensions, rules::suites::complex_comprehensions},
    {"TFT201", kDataclasses, rules::suites::undescribed_case_types},
    {"TFT202", kDataclasses, rules::suites::case_types_without_expectations},
    {"TFT203", kReferences, rules::suites::local_test_types_import_faults},
    {"TFT204", kNone, rules::suites::missing_test_types_module},
    {"TFT301", kNone, rules::suites::unprefixed_file_name},
    {"TFT302", kTestFunctions, rules::suites::test_function_conventions},
    {"TFT401", kTestFunctions, rules::suites::test_function_conventions},
    {"TFT402", kTestFunctions, rules::suites::test_function_conventions},
    {"TFT403", kTestFunctionReferences, rules::suites::test_function_conventions},
    {"TFT404", kTestFunctions, rules::suites::test_function_conventions},
    {"TFT405", kTestFunctions, rules::suites::test_function_conventions},
    {"TFT406", kTestFunctions, rules::suites::test_function_conventions},
    {"TFT407", kTestFunctions, rules::suites::test_function_conventions},
    {"TFT408", kTestFunctions, rules::suites::test_function_conventions},
    {"TFT411", kTestFunctions, rules::suites::test_function_conventions},
    {"TFT412", kTestFunctions, rules::suites::test_function_conventions},
    {"TFT413", kTestFunctionReferences, rules::suites::test_function_conventions},
    {"TFT414", kTestFunctions, rules::suites::test_function_conventions},
    {"TPDG001", kModuleDeclarations, dagster::assets::asset_package_layout},
    {"TPDG002", kFunctions, dagster::assets::assets_module_shape},
    {"TPDG003", kFunctionReferences, dagster::assets::assets_delegate_to_main},
    {"TPDG004", kFunctionDeclarations, dagster::assets::main_module_shape},
    {"TPDG007", kFunctions, dagster::assets::asset_callback_signature},
    {"TPDG008", kReferences, dagster::assets::import_boundaries},
    {"TPDG009", kModuleDeclarations, dagster::definitions::definition_public_surface},
    {"TPDG010", kModuleDeclarations, dagster::definitions::definition_module_layout},
    {"TPDG011", kReferences, dagster::definitions::private_support_imports},
    {"TPDG012", kModuleDeclarations, dagster::definitions::operational_resource_layout},
    {"TPDG013", kNamedCalls, dagster::definitions::provider_type_honesty},
    {"TPDG014", kClassFunctions, dagster::definitions::asset_config_shape},
    {"TPDG015", kNamedCallReferences, dagster::boundaries::no_dynamic_module_references},
    {"TPDG016", kModuleDeclarations, dagster::placement::model_placement},
    {"TPDG017", kModuleDeclarations, dagster::placement::exception_placement},
    {"TPDG018", kDeclarationReferences, dagster::boundaries::private_helper_boundary},
    {"TPDG019", kModuleDeclarations, dagster::boundaries::private_classes_shape},
    {"TPDG020", kNone, dagster::allowlists::source_root_allowlist},
    {"TPDG021", kReferences, dagster::boundaries::tooling_import_boundary},
    {"TPDG022", kNone, dagster::boundaries::runtime_package_owner},
    {"TPDG023", kNone, dagster::allowlists::test_root_allowlist},
    {"TPDG024", kNamedCallReferences, dagster::loader::autoload_external_discovery,
     kLoaderBoundaryOptions},
    {"TPDG025", kModuleDeclarations, dagster::placement::type_placement},
};

// Taken from the array itself at compile time, so adding or removing a row needs no second edit.
// The table has 133 rows, which makes 0 to 132 the valid positions. Inserting a row in the middle
// shifts the position of every later one, so a position should not be kept across builds.
inline constexpr std::size_t kRuleCount = std::size(RULE_FACT_FAMILIES);

// The catalogue entry of a code (exact text), or null for a code outside the catalogue.
const RuleEntry* find_rule(std::string_view code) noexcept;

// Whether the rule code declares the option.
bool declares_option(std::string_view code, std::string_view name) noexcept;

// The position of an entry in RULE_FACT_FAMILIES.
std::size_t catalogue_index(const RuleEntry& entry) noexcept;

}  // namespace tovra::native::catalogue
