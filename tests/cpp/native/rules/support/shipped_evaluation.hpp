#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "facts/program/program_handle.hpp"
#include "native/batch/evaluate_execution_batch.hpp"
#include "native/catalogue/evaluate_core_rules.hpp"
#include "native/rules/engine/project_plane.hpp"
#include "native/rules/engine/rule_context.hpp"

namespace tovra::native::rules::testing {

// One request evaluated on the path the module ships: a batch of this one request over the
// plane, its answers the context's observations, evaluated on the worker pool with its fact
// families forced first, its findings numbered and read back as the module hands them over (a
// finding without a position has column 0). The findings, or the error that failed the request.
inline catalogue::CoreRulesResult evaluate_request(const facts::program::ProgramHandle& program,
                                                   std::span<const std::string> codes,
                                                   const engine::NativeRuleContext& context,
                                                   const engine::NativeProjectPlane& plane) {
    batch::NativeExecutionBatch one;
    one.requests.emplace_back(batch::NativeExecutionRequest{
        program, std::vector<std::string>(codes.begin(), codes.end()), context});
    one.plane = plane;
    std::vector<engine::Observations> answers{context.observations};
    auto findings = batch::evaluate_execution_batch(one, std::move(answers));
    if (!findings) {
        return platform::result::failure(std::move(findings).error());
    }
    return std::move(std::move(findings).value().front());
}

}  // namespace tovra::native::rules::testing
