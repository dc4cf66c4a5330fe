/*
 * Translates between a contract behaviour, the text that names it and the rule code that checks
 * it, all from one table. The two lookups scan for an exact match and answer none otherwise, while
 * the way back to text indexes the table directly.
 */
#include "native/rules/naming/contract_behavior.hpp"

#include <array>

namespace tovra::native::rules::naming {
namespace {

struct BehaviorNames {
    ContractBehavior behavior;
    std::string_view text;
    std::string_view code;
};

// The rows stand in the order of the enumerators, because behavior_text uses the enum value as an
// index: returns_value is 2 and picks the third row.
constexpr std::array<BehaviorNames, 4> kBehaviors = {{
    {ContractBehavior::no_return, "no-return", "TFN001"},
    {ContractBehavior::returns_bool, "returns-bool", "TFN002"},
    {ContractBehavior::returns_value, "returns-value", "TFN003"},
    {ContractBehavior::returns_iterator, "returns-iterator", "TFN004"},
}};

}  // namespace

std::optional<ContractBehavior> behavior_of_text(std::string_view text) noexcept {
    for (const auto& names : kBehaviors) {
        if (names.text == text) {
            return names.behavior;
        }
    }
    return std::nullopt;
}

std::string_view behavior_text(ContractBehavior behavior) noexcept {
    return kBehaviors[static_cast<std::size_t>(behavior)].text;
}

std::optional<ContractBehavior> behavior_of_code(std::string_view code) noexcept {
    for (const auto& names : kBehaviors) {
        if (names.code == code) {
            return names.behavior;
        }
    }
    return std::nullopt;
}

}  // namespace tovra::native::rules::naming
