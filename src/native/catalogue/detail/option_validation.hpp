#pragma once

#include <optional>
#include <span>
#include <string>

#include "native/rules/engine/rule_context.hpp"

namespace tovra::native::catalogue::detail {

// Why the options cannot be taken, or nothing when they can: an option map for a rule that is
// not selected, or an option the rule does not declare. The entries are visited in key order,
// so the same options always name the same culprit. An empty option map is accepted for any
// selected rule.
std::optional<std::string> option_error(const rules::engine::RuleOptions& options,
                                        std::span<const std::string> codes);

}  // namespace tovra::native::catalogue::detail
