#include "native/dagster/rule_table.hpp"

#include <algorithm>
#include <iterator>

#include "native/dagster/assets/asset_rules.hpp"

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
    {"TPDG009", nullptr},
    {"TPDG010", nullptr},
    {"TPDG011", nullptr},
    {"TPDG012", nullptr},
    {"TPDG013", nullptr},
    {"TPDG014", nullptr},
    {"TPDG015", nullptr},
    {"TPDG016", nullptr},
    {"TPDG017", nullptr},
    {"TPDG018", nullptr},
    {"TPDG019", nullptr},
    {"TPDG020", nullptr},
    {"TPDG021", nullptr},
    {"TPDG022", nullptr},
    {"TPDG023", nullptr},
    {"TPDG024", nullptr},
    {"TPDG025", nullptr},
};

}  // namespace

rules::engine::RuleFunction find_rule(std::string_view code) noexcept {
    const auto found = std::find_if(std::begin(kRules), std::end(kRules),
                                    [&](const DagsterRule& rule) { return rule.code == code; });
    return found == std::end(kRules) ? nullptr : found->rule;
}

}  // namespace tovra::native::dagster
