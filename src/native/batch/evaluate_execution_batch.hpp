#pragma once

#include <string>
#include <vector>

#include "native/batch/execution_batch.hpp"
#include "native/rules/engine/findings.hpp"
#include "native/rules/engine/rule_context.hpp"
#include "platform/result/result.hpp"

namespace tovra::native::batch {

// The findings of every request, in request order, or the error that failed the evaluation.
using BatchFindings = platform::result::Result<std::vector<rules::engine::Findings>, std::string>;

// Evaluates every request of the batch with its answers (one observations map per request, in
// request order), in parallel on the worker pool. A request that did not parse has no findings.
// Fails when the number of maps differs from the number of requests, and when a request fails:
// then with the error of the lowest-indexed failing request, and every finding is discarded.
// The batch is not changed; only its programs' fact caches fill.
BatchFindings evaluate_execution_batch(const NativeExecutionBatch& batch,
                                       std::vector<rules::engine::Observations> observations);

}  // namespace tovra::native::batch
