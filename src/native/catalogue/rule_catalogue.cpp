#include "native/catalogue/rule_catalogue.hpp"

#include <algorithm>
#include <utility>

#include "native/rules/annotation/missing_annotations.hpp"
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
#include "native/rules/test/module_rules.hpp"
#include "native/rules/test/test_function_conventions.hpp"
#include "native/rules/test/test_layout.hpp"
#include "native/rules/test/test_types.hpp"

namespace tovra::native::catalogue {
namespace {

using sv = std::string_view;

// The fact-family lists of the catalogue rows.
constexpr sv kAnnotations[] = {"annotations"};
constexpr sv kHygiene[] = {"hygiene"};
constexpr sv kComments[] = {"comments"};
constexpr sv kComplexComprehensions[] = {"complex_comprehensions"};
constexpr sv kModuleDeclarations[] = {"module_declarations"};
constexpr sv kFunctionContracts[] = {"function_contracts"};
constexpr sv kFunctions[] = {"functions"};
constexpr sv kProjectCalls[] = {"project_calls", "project_functions"};
constexpr sv kParameterMutations[] = {"parameter_mutations"};
constexpr sv kOuterStateMutations[] = {"outer_state_mutations"};
constexpr sv kDataclasses[] = {"dataclasses"};
constexpr sv kReferences[] = {"references"};
constexpr std::span<const sv> kNone;
constexpr sv kTestModule[] = {"test_module"};
constexpr sv kTestConditionals[] = {"test_functions", "function_conditionals"};
constexpr sv kTestFunctions[] = {"test_functions"};
constexpr sv kTestFunctionReferences[] = {"test_functions", "references"};
constexpr sv kFunctionReferences[] = {"functions", "references"};
constexpr sv kFunctionDeclarations[] = {"functions", "module_declarations"};
constexpr sv kNamedCalls[] = {"named_calls"};
constexpr sv kClassFunctions[] = {"class_declarations", "functions"};
constexpr sv kNamedCallReferences[] = {"named_calls", "references"};
constexpr sv kDeclarationReferences[] = {"module_declarations", "references"};

using enum RuleFamily;

// The options the rules declare: (rule code, option name).
constexpr std::pair<sv, sv> kDeclaredOptions[] = {
    {"TPDG024", "approved_loader_boundaries"},
};

}  // namespace

// A row without a rule names a code whose rules are not built yet: it yields nothing.
constexpr std::array<RuleEntry, kRuleCount> RULE_FACT_FAMILIES = {{
    {"TFA001", annotation, kAnnotations, rules::annotation::unannotated_parameters},
    {"TFA002", annotation, kAnnotations, rules::annotation::missing_return_annotations},
    {"TFA101", annotation, kAnnotations, rules::annotation::unannotated_module_variables},
    {"TFA102", annotation, kAnnotations, rules::annotation::unannotated_class_attributes},
    {"TFA103", annotation, kAnnotations, rules::annotation::unannotated_locals},
    {"TFH001", hygiene, kHygiene, rules::hygiene::multiline_docstrings},
    {"TFH002", hygiene, kComments, rules::hygiene::comments},
    {"TFH003", hygiene, kHygiene, rules::hygiene::generic_raises},
    {"TFH004", hygiene, kHygiene, rules::hygiene::asserts},
    {"TFH005", hygiene, kHygiene, rules::hygiene::swallowing_handlers},
    {"TFH006", hygiene, kComplexComprehensions, rules::hygiene::tooling_comprehensions},
    {"TFH007", hygiene, kHygiene, rules::hygiene::comparison_strings},
    {"TFH008", hygiene, kHygiene, rules::hygiene::comparison_numbers},
    {"TFH009", hygiene, kModuleDeclarations, rules::hygiene::import_time_calls},
    {"TFN001", naming, kFunctionContracts, rules::naming::naming_faults},
    {"TFN002", naming, kFunctionContracts, rules::naming::naming_faults},
    {"TFN003", naming, kFunctionContracts, rules::naming::naming_faults},
    {"TFN004", naming, kFunctionContracts, rules::naming::naming_faults},
    {"TFS001", shape, kFunctions, rules::shape::module_function_statements},
    {"TFS002", shape, kFunctions, rules::shape::module_function_calls},
    {"TFS003", shape, kFunctions, rules::shape::module_function_locals},
    {"TFS101", shape, kProjectCalls, rules::shape::discarded_project_results},
    {"TFS010", shape, kFunctions, rules::shape::function_arguments},
    {"TFS011", shape, kFunctions, rules::shape::function_statements},
    {"TFS102", shape, kParameterMutations, rules::shape::helper_parameter_mutations},
    {"TFS110", shape, kParameterMutations, rules::shape::parameter_mutations},
    {"TFS120", shape, kFunctions, rules::shape::positional_arguments},
    {"TFS130", shape, kOuterStateMutations, rules::shape::outer_state_mutations},
    {"TFS131", shape, kComplexComprehensions, rules::shape::complex_comprehensions},
    {"TFS201", shape, kDataclasses, rules::shape::unfrozen_model_dataclasses},
    {"TFL001", layer, kReferences, rules::layer::relative_imports},
    {"TFL002", layer, kReferences, rules::layer::star_imports},
    {"TFL101", layer, kReferences, rules::layer::internal_imports},
    {"TFL102", layer, kReferences, rules::layer::internal_imports},
    {"TFL103", layer, kReferences, rules::layer::own_package_imports},
    {"TFL104", layer, kReferences, rules::layer::private_main_entry_imports},
    {"TFL105", layer, kReferences, rules::layer::unimported_public_entries},
    {"TFL110", layer, kReferences, rules::layer::private_helper_classes},
    {"TFL301", layer, kReferences, rules::layer::tooling_imports},
    {"TFR001", role, kModuleDeclarations, rules::role::models_content},
    {"TFR002", role, kModuleDeclarations, rules::role::types_content},
    {"TFR003", role, kModuleDeclarations, rules::role::constants_content},
    {"TFR004", role, kModuleDeclarations, rules::role::exceptions_content},
    {"TFR101", role, kModuleDeclarations, rules::role::models_outside_role},
    {"TFR102", role, kModuleDeclarations, rules::role::types_outside_role},
    {"TFR103", role, kModuleDeclarations, rules::role::constants_outside_role},
    {"TFR104", role, kModuleDeclarations, rules::role::exceptions_outside_role},
    {"TFR201", role, kNone, rules::role::purpose_hiding_file},
    {"TFR202", role, kNone, rules::role::helpers_module_file},
    {"TFR203", role, kNone, rules::role::classes_module_file},
    {"TFR204", role, kNone, rules::role::generic_owner_directories},
    {"TFR205", role, kModuleDeclarations, rules::role::helper_classes},
    {"TFR301", role, kNone, rules::role::helpers_containers},
    {"TFR302", role, kNone, rules::role::main_containers},
    {"TFR303", role, kNone, rules::role::role_file_below_helpers},
    {"TFR304", role, kNone, rules::role::nested_direct_modules},
    {"TFR305", role, kNone, rules::role::nested_direct_subpackages},
    {"TFR307", role, kNone, rules::role::top_level_direct_modules},
    {"TFR306", role, kNone, rules::role::mixed_domains},
    {"TFR308", role, kNone, rules::role::shared_owner_prefixes},
    {"TFR309", role, kNone, rules::role::leaf_main_entries},
    {"TFR401", role, kModuleDeclarations, rules::role::entry_module_shape},
    {"TFR402", role, kModuleDeclarations, rules::role::nested_initialiser_content},
    {"TFR403", role, kModuleDeclarations, rules::role::reexport_shims},
    {"TFR404", role, kModuleDeclarations, rules::role::helper_exports},
    {"TFR405", role, kNone, rules::role::main_entry_collisions},
    {"TFR406", role, kModuleDeclarations, rules::role::public_surface},
    {"TFR501", role, kModuleDeclarations, rules::role::one_class_per_module},
    {"TFR502", role, kNone, rules::role::main_module_below_helpers},
    {"TFR503", role, kModuleDeclarations, rules::role::private_definitions_after_functions},
    {"TFR601", role, kNone, rules::role::source_file_lines},
    {"TFR701", role, kModuleDeclarations, rules::role::direct_script_shape},
    {"TFR702", role, kModuleDeclarations, rules::role::direct_script_delegation},
    {"TFR703", role, kNone, rules::role::direct_script_lines},
    {"TFR704", role, kModuleDeclarations, rules::role::rules_content},
    {"TFR705", role, kNone, rules::role::tool_package_layout},
    {"TFR706", role, kNone, rules::role::rule_code_file_name},
    {"TFR707", role, kNone, rules::role::custom_rule_coverage},
    {"TFT001", test, kNone, rules::test::layout_faults},
    {"TFT002", test, kNone, rules::test::layout_faults},
    {"TFT003", test, kNone, rules::test::layout_faults},
    {"TFT004", test, kNone, rules::test::layout_faults},
    {"TFT005", test, kNone, rules::test::layout_faults},
    {"TFT006", test, kNone, rules::test::layout_faults},
    {"TFT007", test, kNone, rules::test::layout_faults},
    {"TFT008", test, kNone, rules::test::layout_faults},
    {"TFT101", test, kTestModule, rules::test::init_module_faults},
    {"TFT102", test, kReferences, rules::test::relative_imports},
    {"TFT103", test, kTestModule, rules::test::non_test_functions},
    {"TFT104", test, kTestConditionals, rules::test::test_conditionals},
    {"TFT105", test, kTestModule, rules::test::private_assignments_after_tests},
    {"TFT106", test, kComplexComprehensions, rules::test::complex_comprehensions},
    {"TFT201", test, kDataclasses, rules::test::undescribed_case_types},
    {"TFT202", test, kDataclasses, rules::test::case_types_without_expectations},
    {"TFT203", test, kReferences, rules::test::local_test_types_import_faults},
    {"TFT204", test, kNone, rules::test::missing_test_types_module},
    {"TFT301", test, kNone, rules::test::unprefixed_file_name},
    {"TFT302", test, kTestFunctions, rules::test::test_function_conventions},
    {"TFT401", test, kTestFunctions, rules::test::test_function_conventions},
    {"TFT402", test, kTestFunctions, rules::test::test_function_conventions},
    {"TFT403", test, kTestFunctionReferences, rules::test::test_function_conventions},
    {"TFT404", test, kTestFunctions, rules::test::test_function_conventions},
    {"TFT405", test, kTestFunctions, rules::test::test_function_conventions},
    {"TFT406", test, kTestFunctions, rules::test::test_function_conventions},
    {"TFT407", test, kTestFunctions, rules::test::test_function_conventions},
    {"TFT408", test, kTestFunctions, rules::test::test_function_conventions},
    {"TFT411", test, kTestFunctions, rules::test::test_function_conventions},
    {"TFT412", test, kTestFunctions, rules::test::test_function_conventions},
    {"TFT413", test, kTestFunctionReferences, rules::test::test_function_conventions},
    {"TFT414", test, kTestFunctions, rules::test::test_function_conventions},
    {"TPDG001", dagster, kModuleDeclarations, nullptr},
    {"TPDG002", dagster, kFunctions, nullptr},
    {"TPDG003", dagster, kFunctionReferences, nullptr},
    {"TPDG004", dagster, kFunctionDeclarations, nullptr},
    {"TPDG007", dagster, kFunctions, nullptr},
    {"TPDG008", dagster, kReferences, nullptr},
    {"TPDG009", dagster, kModuleDeclarations, nullptr},
    {"TPDG010", dagster, kModuleDeclarations, nullptr},
    {"TPDG011", dagster, kReferences, nullptr},
    {"TPDG012", dagster, kModuleDeclarations, nullptr},
    {"TPDG013", dagster, kNamedCalls, nullptr},
    {"TPDG014", dagster, kClassFunctions, nullptr},
    {"TPDG015", dagster, kNamedCallReferences, nullptr},
    {"TPDG016", dagster, kModuleDeclarations, nullptr},
    {"TPDG017", dagster, kModuleDeclarations, nullptr},
    {"TPDG018", dagster, kDeclarationReferences, nullptr},
    {"TPDG019", dagster, kModuleDeclarations, nullptr},
    {"TPDG020", dagster, kNone, nullptr},
    {"TPDG021", dagster, kReferences, nullptr},
    {"TPDG022", dagster, kNone, nullptr},
    {"TPDG023", dagster, kNone, nullptr},
    {"TPDG024", dagster, kNamedCallReferences, nullptr},
    {"TPDG025", dagster, kModuleDeclarations, nullptr},
}};

namespace {

// A code of up to seven bytes as one number: its bytes and its length, so that two codes have
// the same key exactly when their texts are equal. Longer texts have none (0).
constexpr std::uint64_t code_key(std::string_view code) noexcept {
    if (code.empty() || code.size() > 7) {
        return 0;
    }
    std::uint64_t key = code.size();
    for (const char byte : code) {
        key = (key << 8) | static_cast<unsigned char>(byte);
    }
    return key;
}

// The catalogue's entries by the keys of their codes, in an open-addressing table twice the
// catalogue's size or more: a lookup hashes the key and probes a slot or two.
class EntriesByKey {
  public:
    EntriesByKey() noexcept {
        for (const RuleEntry& entry : RULE_FACT_FAMILIES) {
            const std::uint64_t key = code_key(entry.code);
            std::size_t slot = slot_of(key);
            while (slots_[slot].entry != nullptr) {
                slot = (slot + 1) % kSlots;
            }
            slots_[slot] = {key, &entry};
        }
    }

    const RuleEntry* find(std::uint64_t key) const noexcept {
        for (std::size_t slot = slot_of(key);; slot = (slot + 1) % kSlots) {
            if (slots_[slot].entry == nullptr) {
                return nullptr;
            }
            if (slots_[slot].key == key) {
                return slots_[slot].entry;
            }
        }
    }

  private:
    static constexpr std::size_t kSlots = 512;
    static_assert(kSlots >= 2 * kRuleCount);

    static std::size_t slot_of(std::uint64_t key) noexcept {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 55) % kSlots;
    }

    struct Slot {
        std::uint64_t key = 0;
        const RuleEntry* entry = nullptr;
    };
    std::array<Slot, kSlots> slots_{};
};

constexpr bool every_code_has_a_key() noexcept {
    for (const RuleEntry& entry : RULE_FACT_FAMILIES) {
        if (code_key(entry.code) == 0) {
            return false;
        }
    }
    return true;
}
static_assert(every_code_has_a_key(), "every catalogue code is one to seven bytes long");

}  // namespace

const RuleEntry* find_rule(std::string_view code) noexcept {
    static const EntriesByKey by_key;
    const std::uint64_t key = code_key(code);
    return key == 0 ? nullptr : by_key.find(key);
}

bool declares_option(std::string_view code, std::string_view name) noexcept {
    for (const auto& [rule, option] : kDeclaredOptions) {
        if (rule == code && option == name) {
            return true;
        }
    }
    return false;
}

std::size_t catalogue_index(const RuleEntry& entry) noexcept {
    return static_cast<std::size_t>(&entry - RULE_FACT_FAMILIES.data());
}

}  // namespace tovra::native::catalogue
