#pragma once

#include <string_view>

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::dagster {

// One code of the Dagster rule pack and the rule that reports it.
struct DagsterRule {
    std::string_view code;
    // Null while the code's rule is not built: the code then yields nothing.
    rules::engine::RuleFunction rule;
};

// The rule of a Dagster code, or null for a code outside the pack or without a rule yet. The
// dispatcher asks this for every code that the catalogue assigns to the pack.
rules::engine::RuleFunction find_rule(std::string_view code) noexcept;

}  // namespace tovra::native::dagster
