/*
 * Maps a rule code to the function that carries it out. The hand-kept table kRules is turned
 * during compilation into kRulesByNumber, an array indexed by the number inside the code, and
 * find_rule only parses its argument and reads one slot. Both the build and the lookup go through
 * code_number, so they agree on what counts as a code.
 */
#include "native/dagster/rule_table.hpp"

#include <array>
#include <cstddef>
#include <string_view>

#include "native/dagster/allowlists/root_allowlists.hpp"
#include "native/dagster/assets/asset_rules.hpp"
#include "native/dagster/boundaries/dynamic_module_references.hpp"
#include "native/dagster/boundaries/private_classes_shape.hpp"
#include "native/dagster/boundaries/private_helper_boundary.hpp"
#include "native/dagster/boundaries/runtime_package_owner.hpp"
#include "native/dagster/boundaries/tooling_import_boundary.hpp"
#include "native/dagster/definitions/definition_rules.hpp"
#include "native/dagster/loader/autoload_external_discovery.hpp"
#include "native/dagster/placement/placement.hpp"

namespace tovra::native::dagster {
namespace {

// One line per code, in numeric order (there is no TPDG005 and no TPDG006).
constexpr DagsterRule kRules[] = {
    {"TPDG001", assets::asset_package_layout},
    {"TPDG002", assets::assets_module_shape},
    {"TPDG003", assets::assets_delegate_to_main},
    {"TPDG004", assets::main_module_shape},
    {"TPDG007", assets::asset_callback_signature},
    {"TPDG008", assets::import_boundaries},
    {"TPDG009", definitions::definition_public_surface},
    {"TPDG010", definitions::definition_module_layout},
    {"TPDG011", definitions::private_support_imports},
    {"TPDG012", definitions::operational_resource_layout},
    {"TPDG013", definitions::provider_type_honesty},
    {"TPDG014", definitions::asset_config_shape},
    {"TPDG015", boundaries::no_dynamic_module_references},
    {"TPDG016", placement::model_placement},
    {"TPDG017", placement::exception_placement},
    {"TPDG018", boundaries::private_helper_boundary},
    {"TPDG019", boundaries::private_classes_shape},
    {"TPDG020", allowlists::source_root_allowlist},
    {"TPDG021", boundaries::tooling_import_boundary},
    {"TPDG022", boundaries::runtime_package_owner},
    {"TPDG023", allowlists::test_root_allowlist},
    {"TPDG024", loader::autoload_external_discovery},
    {"TPDG025", placement::type_placement},
};

}  // namespace

namespace {

// Valid indexes end at 999, which leaves 1000 free to mean "not a code".
constexpr std::size_t kNumbers = 1000;  // TPDG000 to TPDG999

// std::isdigit is not constexpr, and this test has to run during compilation.
constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The number of a code made of "TPDG" and three digits, or kNumbers for any other text.
constexpr std::size_t code_number(std::string_view code) noexcept {
    // The length is checked first, so reading characters 4 to 6 stays inside the text.
    if (code.size() != 7 || !code.starts_with("TPDG") || !is_digit(code[4]) ||
        !is_digit(code[5]) || !is_digit(code[6])) {
        return kNumbers;
    }
    // "TPDG016" gives 0 * 100 + 1 * 10 + 6 = 16.
    return static_cast<std::size_t>((code[4] - '0') * 100 + (code[5] - '0') * 10 +
                                    (code[6] - '0'));
}

// The rule of each code number, for lookups without comparing texts. A line of another shape,
// or a code listed twice, stops the build here.
constexpr std::array<rules::engine::RuleFunction, kNumbers> rules_by_number() {
    // The braces set every slot to null; the duplicate test relies on that, and numbers without a
    // line stay null.
    std::array<rules::engine::RuleFunction, kNumbers> by_number{};
    for (const DagsterRule& rule : kRules) {
        const std::size_t number = code_number(rule.code);
        // The kNumbers test must come first, because by_number[1000] lies past the end.
        if (number == kNumbers || by_number[number] != nullptr) {
            // Reaching a throw during constant evaluation is a compile error, so this never
            // happens at run time.
            throw "every code of the table is TPDG and three digits, listed once";
        }
        by_number[number] = rule.rule;
    }
    return by_number;
}

// Declaring this constexpr is what forces the table to be built, and its checks to run, in the
// compiler.
constexpr auto kRulesByNumber = rules_by_number();

}  // namespace

rules::engine::RuleFunction find_rule(std::string_view code) noexcept {
    const std::size_t number = code_number(code);
    // "TPDG5" has the wrong shape and gives null here, while "TPDG005" is well formed and gives
    // null from its empty slot.
    return number == kNumbers ? nullptr : kRulesByNumber[number];
}

}  // namespace tovra::native::dagster
