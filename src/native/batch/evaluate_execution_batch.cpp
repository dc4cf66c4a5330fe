#include "native/batch/evaluate_execution_batch.hpp"

#include <optional>
#include <utility>

#include "native/rules/catalogue/fact_family_names.hpp"
#include "native/rules/engine/evaluate_core_rules.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::native::batch {
namespace {

using platform::result::failure;
using rules::engine::CoreRulesResult;
using rules::engine::Findings;
using rules::engine::NativeProjectPlane;
using rules::engine::Observations;

// One request with its own copy of the context, whose answers are these and no others.
CoreRulesResult evaluate_request(const NativeExecutionRequest& request, Observations answers,
                                 const NativeProjectPlane& plane) {
    rules::engine::NativeRuleContext context = request.context;
    context.observations = std::move(answers);
    rules::catalogue::force_fact_families(request.program, request.rule_codes);
    return rules::engine::evaluate_core_rules(request.program, request.rule_codes, context, plane);
}

std::string count_mismatch(std::size_t requests, std::size_t maps) {
    return "Native execution batch has " + std::to_string(requests) + " requests but " +
           std::to_string(maps) + " observation maps were supplied.";
}

}  // namespace

BatchFindings evaluate_execution_batch(const NativeExecutionBatch& batch,
                                       std::vector<Observations> observations) {
    const std::size_t count = batch.requests.size();
    if (observations.size() != count) {
        return failure(count_mismatch(count, observations.size()));
    }
    std::vector<std::optional<CoreRulesResult>> results(count);
    platform::workers::for_each_index(count, [&](std::size_t i) {
        const auto& request = batch.requests[i];
        if (!request) {
            results[i].emplace(Findings{});
            return;
        }
        results[i].emplace(evaluate_request(*request, std::move(observations[i]), batch.plane));
    });
    std::vector<Findings> findings;
    findings.reserve(count);
    for (auto& result : results) {
        if (!*result) {
            return failure(std::move(*result).error());
        }
        findings.push_back(std::move(*result).value());
    }
    return findings;
}

}  // namespace tovra::native::batch
