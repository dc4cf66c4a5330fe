#include "native/dagster/rule_table.hpp"

#include <algorithm>
#include <iterator>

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

rules::engine::RuleFunction find_rule(std::string_view code) noexcept {
    const auto found = std::find_if(std::begin(kRules), std::end(kRules),
                                    [&](const DagsterRule& rule) { return rule.code == code; });
    return found == std::end(kRules) ? nullptr : found->rule;
}

}  // namespace tovra::native::dagster
