#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::rules::role {

// A declared test-case count: decimal digits with an optional leading "+", at most 4294967295;
// anything else counts as none.
std::uint32_t declared_case_count(std::string_view text) noexcept;

// TFR707: each custom rule whose statically declared test cases fall below the configured
// minimum, at the rule's declaration.
engine::RuleStatus custom_rule_coverage(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::role
