#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "native/batch/execution_batch.hpp"
#include "native/batch/finding_texts.hpp"
#include "native/rules/engine/findings.hpp"
#include "native/rules/engine/rule_context.hpp"
#include "platform/result/result.hpp"

namespace tovra::native::batch {

// The findings of every request, in request order, or the error that failed the evaluation.
using BatchFindings = platform::result::Result<std::vector<rules::engine::Findings>, std::string>;

// Evaluates every request of the batch with its answers (one observations map per request, in
// request order), in parallel on the worker pool, as evaluate_execution_batch_collected does,
// and gathers the findings it hands over. A request that did not parse has no findings.
// Fails when the number of maps differs from the number of requests, and when a request fails:
// then with the error of the lowest-indexed failing request, and every finding is discarded.
// The batch is not changed; only its programs' fact caches fill.
BatchFindings evaluate_execution_batch(const NativeExecutionBatch& batch,
                                       std::vector<rules::engine::Observations> observations);

// A request evaluated without error, and its findings as numbers of the evaluation's texts
// (valid while the hand-over runs).
struct FinishedRequest {
    std::size_t index;
    std::span<const NumberedFinding> findings;
};

// Evaluates every request of the batch and hands the findings over while the evaluation goes on:
// collect(finished) runs on the calling thread with the requests finished since its last
// call, each request that evaluated without error handed over exactly once, in no particular
// order (the longest sources start first), its findings numbered in `texts` by the worker that
// evaluated it. Answers the error that fails the evaluation, as evaluate_execution_batch describes
// (nothing is handed over on a count mismatch); the caller then drops whatever it collected.
// With `idle`, the calling thread runs it while no finished request waits, as
// platform::workers::for_each_index_collected describes.
platform::result::Result<void, std::string> evaluate_execution_batch_collected(
    const NativeExecutionBatch& batch, std::vector<rules::engine::Observations> observations,
    FindingTexts& texts, const std::function<void(std::span<const FinishedRequest>)>& collect,
    const std::function<bool()>& idle = {});

}  // namespace tovra::native::batch
