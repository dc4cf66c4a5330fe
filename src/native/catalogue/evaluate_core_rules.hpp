#pragma once

#include <span>
#include <string>

#include "facts/program/program_handle.hpp"
#include "native/rules/engine/findings.hpp"
#include "native/rules/engine/project_plane.hpp"
#include "native/rules/engine/rule_context.hpp"
#include "platform/result/result.hpp"

namespace tovra::native::catalogue {

// The findings of one request, or the text of the error that failed it.
using CoreRulesResult = platform::result::Result<rules::engine::Findings, std::string>;

// Evaluates one request: checks its options against the selected codes, then runs the rule of
// each code in the given order and collects the findings, grouped by code. Codes outside the
// catalogue yield nothing; a code listed twice reports twice. The first rule error ends the evaluation and discards the findings gathered so far.
// Reads the program only through its fact rows; may run for many requests at once.
CoreRulesResult evaluate_core_rules(const facts::program::ProgramHandle& program,
                                    std::span<const std::string> codes,
                                    const rules::engine::NativeRuleContext& context,
                                    const rules::engine::NativeProjectPlane& plane);

// Evaluates as evaluate_core_rules does, appending the findings to `findings`, whose room a caller
// that evaluates many requests reuses. On an error, what was appended is for the caller to drop.
platform::result::Result<void, std::string> evaluate_core_rules_into(
    const facts::program::ProgramHandle& program, std::span<const std::string> codes,
    const rules::engine::NativeRuleContext& context, const rules::engine::NativeProjectPlane& plane,
    rules::engine::Findings& findings);

}  // namespace tovra::native::catalogue
