#pragma once

#include <string_view>

#include "native/rules/engine/rule_call.hpp"

namespace tovra::native::rules::hygiene {

// Whether a comment (stripped, starting with "#") is a directive for a tool rather than a remark:
// it starts, exactly and case-sensitively, with "#!", "# -*-", "# coding:", "# noqa", "# type:",
// "# pyright:", "# pylint:" or "# pragma:".
bool is_directive_comment(std::string_view text) noexcept;

// TFH002: every comment that is not a directive, at its line and character column.
engine::RuleStatus comments(const engine::RuleCall& call, engine::Findings& findings);

}  // namespace tovra::native::rules::hygiene
