#pragma once

#include <span>
#include <string>
#include <vector>

#include "facts/program/program_handle.hpp"
#include "native/rules/engine/project_query.hpp"
#include "native/rules/engine/rule_context.hpp"

namespace tovra::native::questions {

// The file-system questions that the selected codes need answered before one request is
// evaluated, in planning order and without duplicates. Never fails.
std::vector<rules::engine::NativeProjectQuery> plan_project_queries(
    const facts::program::ProgramHandle& program, std::span<const std::string> codes,
    const rules::engine::NativeRuleContext& context);

}  // namespace tovra::native::questions
