#pragma once

#include <string>
#include <string_view>

#include "facts/program/program_handle.hpp"
#include "native/rules/engine/findings.hpp"
#include "native/rules/engine/project_plane.hpp"
#include "native/rules/engine/request_memo.hpp"
#include "native/rules/engine/rule_context.hpp"
#include "platform/result/result.hpp"

namespace tovra::native::rules::engine {

// What one rule is given: the program under evaluation, the code it is asked for, the request's
// context, the batch's project plane and the request's memo of shared work. A rule reads the
// program only through its fact rows.
struct RuleCall {
    const facts::program::ProgramHandle& program;
    std::string_view code;
    const NativeRuleContext& context;
    const NativeProjectPlane& plane;
    RequestMemo& memo;
};

// Success, or the text of the error that fails the whole request.
using RuleStatus = platform::result::Result<void, std::string>;

// A rule: appends its findings for the call's code, in its own order.
using RuleFunction = RuleStatus (*)(const RuleCall& call, Findings& findings);

}  // namespace tovra::native::rules::engine
