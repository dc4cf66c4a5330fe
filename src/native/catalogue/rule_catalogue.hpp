#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::catalogue {

// The families of rule codes, each answering for one prefix of codes.
enum class RuleFamily : std::uint8_t {
    annotation,  // TFA
    hygiene,     // TFH
    naming,      // TFN
    shape,       // TFS
    layer,       // TFL
    role,        // TFR
    test,        // TFT
    dagster,     // TPDG: the Dagster rule pack
};

// One rule code of the catalogue.
struct RuleEntry {
    std::string_view code;
    RuleFamily family;
    // The fact families its rules read, forced before evaluation; empty when the rules read only
    // the context, the project plane or the disk.
    std::span<const std::string_view> fact_families;
    // The rule that reports the code. Codes whose rules are not built yet have none and yield
    // nothing; Dagster codes are reported by the Dagster pack, never through this field.
    rules::engine::RuleFunction rule;
};

inline constexpr std::size_t kRuleCount = 133;

// Every rule code the engine knows, in catalogue order.
extern const std::array<RuleEntry, kRuleCount> RULE_FACT_FAMILIES;

// The catalogue entry of a code (exact text), or null for a code outside the catalogue.
const RuleEntry* find_rule(std::string_view code) noexcept;

// Whether the rule code declares the option. Options are validated against this before any rule
// runs; the only declared option is TPDG024's "approved_loader_boundaries".
bool declares_option(std::string_view code, std::string_view name) noexcept;

// The position of an entry in RULE_FACT_FAMILIES.
std::size_t catalogue_index(const RuleEntry& entry) noexcept;

}  // namespace tovra::native::catalogue
