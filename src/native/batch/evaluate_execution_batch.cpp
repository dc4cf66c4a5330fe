#include "native/batch/evaluate_execution_batch.hpp"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <optional>
#include <utility>

#include "native/catalogue/fact_family_names.hpp"
#include "native/catalogue/evaluate_core_rules.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::native::batch {
namespace {

using platform::result::failure;
using catalogue::CoreRulesResult;
using rules::engine::Findings;
using rules::engine::NativeProjectPlane;
using rules::engine::Observations;

// The context of one request, a copy whose answers are these and no others.
rules::engine::NativeRuleContext request_context(const NativeExecutionRequest& request,
                                                 Observations answers) {
    rules::engine::NativeRuleContext context = request.context;
    context.observations = std::move(answers);
    return context;
}

// The most finding rows a worker keeps room for between requests (160 bytes each: 640 KiB).
constexpr std::size_t kKeptFindingRows = 4096;

// One request, its findings numbered in `texts` into `numbered`. The rows are gathered in room
// that the worker keeps from one request to the next, so that it takes fresh memory only for a
// request with more findings than any before it. Answers no findings, only whether it failed.
CoreRulesResult evaluate_request_numbered(const NativeExecutionRequest& request,
                                          Observations answers, const NativeProjectPlane& plane,
                                          FindingTexts& texts,
                                          std::vector<NumberedFinding>& numbered) {
    thread_local Findings rows;
    const auto context = request_context(request, std::move(answers));
    catalogue::force_fact_families(request.program, request.rule_codes);
    rows.clear();
    auto status = catalogue::evaluate_core_rules_into(request.program, request.rule_codes,
                                                          context, plane, rows);
    if (status) {
        numbered = number_findings(rows, texts);
    }
    rows.clear();
    if (rows.capacity() > kKeptFindingRows) {
        Findings().swap(rows);
    }
    if (!status) {
        return failure(std::move(status).error());
    }
    return Findings{};
}

std::string count_mismatch(std::size_t requests, std::size_t maps) {
    return "Native execution batch has " + std::to_string(requests) +
           (requests == 1 ? " request but " : " requests but ") + std::to_string(maps) +
           (maps == 1 ? " observation map was supplied." : " observation maps were supplied.");
}

// The request indices, the longest source first (a request that did not parse last): the
// costliest work starts first, so that the workers finish together.
std::vector<std::size_t> costliest_first(const NativeExecutionBatch& batch) {
    const auto& requests = batch.requests;
    std::vector<std::size_t> order(requests.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto size = [&](std::size_t i) {
        return requests[i] ? requests[i]->program.source().size() + 1 : std::size_t{0};
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return size(a) > size(b); });
    return order;
}

// Numbered findings the caller has taken, waiting to be freed by the workers, which then reuse
// their memory for the requests still to come instead of taking fresh pages from the system, and
// leave the calling thread, the one that turns findings into Python values, nothing to free.
class TakenFindings {
  public:
    void add(std::vector<NumberedFinding> findings) {
        const std::lock_guard lock(mutex_);
        taken_.push_back(std::move(findings));
    }

    // Frees what was taken so far; on a worker, before it starts its next request.
    void free() {
        std::vector<std::vector<NumberedFinding>> taken;
        {
            const std::lock_guard lock(mutex_);
            taken.swap(taken_);
        }
    }

  private:
    std::mutex mutex_;
    std::vector<std::vector<NumberedFinding>> taken_;
};

// Evaluates every request into its slot; the worker that evaluated a request numbers its
// findings in `texts` (its slot keeps an empty list), and each finished request is handed to
// `collect`; the numbered findings are freed on a worker once `collect` has taken them.
void evaluate_into(const NativeExecutionBatch& batch, std::vector<Observations>& observations,
                   std::vector<std::optional<CoreRulesResult>>& results, FindingTexts& texts,
                   const std::function<void(std::span<const FinishedRequest>)>& collect,
                   const std::function<bool()>& idle) {
    const std::vector<std::size_t> order = costliest_first(batch);
    std::vector<std::vector<NumberedFinding>> numbered(order.size());
    std::vector<FinishedRequest> finished;
    finished.reserve(order.size());
    TakenFindings taken;
    platform::workers::for_each_index_collected(
        order,
        [&](std::size_t i) {
            taken.free();
            const auto& request = batch.requests[i];
            if (!request) {
                results[i].emplace(Findings{});
                return;
            }
            results[i].emplace(evaluate_request_numbered(*request, std::move(observations[i]),
                                                         batch.plane, texts, numbered[i]));
        },
        [&](std::span<const std::size_t> indices) {
            finished.clear();
            for (const std::size_t i : indices) {
                if (*results[i]) {
                    finished.push_back({i, numbered[i]});
                }
            }
            if (finished.empty()) {
                return;
            }
            collect(finished);
            for (const FinishedRequest& request : finished) {
                taken.add(std::move(numbered[request.index]));
            }
        },
        idle);
}

// The error of the lowest-indexed failing request, if any.
std::optional<std::string> first_error(std::vector<std::optional<CoreRulesResult>>& results) {
    for (auto& result : results) {
        if (!*result) {
            return std::move(*result).error();
        }
    }
    return std::nullopt;
}

}  // namespace

BatchFindings evaluate_execution_batch(const NativeExecutionBatch& batch,
                                       std::vector<Observations> observations) {
    FindingTexts texts;
    std::vector<Findings> findings(batch.requests.size());
    auto status = evaluate_execution_batch_collected(
        batch, std::move(observations), texts, [&](std::span<const FinishedRequest> finished) {
            for (const FinishedRequest& request : finished) {
                findings[request.index] = unnumber_findings(request.findings, texts);
            }
        });
    if (!status) {
        return failure(std::move(status).error());
    }
    return findings;
}

platform::result::Result<void, std::string> evaluate_execution_batch_collected(
    const NativeExecutionBatch& batch, std::vector<Observations> observations, FindingTexts& texts,
    const std::function<void(std::span<const FinishedRequest>)>& collect,
    const std::function<bool()>& idle) {
    const std::size_t count = batch.requests.size();
    if (observations.size() != count) {
        return failure(count_mismatch(count, observations.size()));
    }
    std::vector<std::optional<CoreRulesResult>> results(count);
    evaluate_into(batch, observations, results, texts, collect, idle);
    if (auto error = first_error(results)) {
        return failure(std::move(*error));
    }
    return {};
}

}  // namespace tovra::native::batch
