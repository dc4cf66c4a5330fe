#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovra::native::rules::naming {

// What a naming contract promises about the functions whose names match its glob.
enum class ContractBehavior : std::uint8_t {
    no_return,         // "no-return", checked by TFN001
    returns_bool,      // "returns-bool", TFN002
    returns_value,     // "returns-value", TFN003
    returns_iterator,  // "returns-iterator", TFN004
};

// The behaviour a contract's text names (exact, case-sensitive), or none for any other text.
std::optional<ContractBehavior> behavior_of_text(std::string_view text) noexcept;

// The one text that names the behaviour.
std::string_view behavior_text(ContractBehavior behavior) noexcept;

// The behaviour a rule code checks, or none for a code outside TFN001 to TFN004.
std::optional<ContractBehavior> behavior_of_code(std::string_view code) noexcept;

}  // namespace tovra::native::rules::naming
