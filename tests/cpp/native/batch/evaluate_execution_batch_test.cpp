/*
 * Plans batches of small sources and checks what their evaluation returns: one list of findings
 * per request, or a single error message for the batch. Helpers build a varied corpus, plan it and
 * unwrap the result, so most tests compare complete lists of findings. Two ways of evaluating are
 * held against each other, one returning the lists and one handing finished requests to a
 * callback. Others repeat the work or run it from several threads, since the outcome must not
 * depend on timing.
 */
#include "native/batch/evaluate_execution_batch.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "native/batch/batch_fixtures.hpp"
#include "native/rules/support/printing.hpp"
#include "native/batch/plan_execution_batch.hpp"

namespace tovra::native::batch {
namespace {

using rules::engine::location_fault;
using rules::engine::Observations;
using testing::request;

// Sources with a few remarks each, some that do not parse, over many files.
std::vector<std::string> corpus(std::size_t count) {
    std::vector<std::string> sources;
    for (std::size_t i = 0; i < count; ++i) {
        std::string source;
        // The index fixes the content, so each run sees the same corpus. Source 7 gets two remark
        // lines, as 7 % 5 is 2, and then the broken definition, as 7 % 11 is 7. Source 0 is empty.
        for (std::size_t j = 0; j < i % 5; ++j) {
            source += "x" + std::to_string(j) + " = " + std::to_string(i) + "  # remark\n";
        }
        if (i % 11 == 7) {
            source += "def broken(:\n";
        }
        sources.push_back(std::move(source));
    }
    return sources;
}

PlannedBatch plan_corpus(const std::vector<std::string>& sources) {
    std::vector<RequestInput> requests;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // TFH002 is listed twice on purpose: a repeated code reports its findings again, and the
        // lists compared later must keep that repetition.
        requests.push_back(request(sources[i], {"TFH002", "TFA001", "TFH002"},
                                   "src/pkg/m" + std::to_string(i) + ".py"));
    }
    return plan_execution_batch(std::move(requests), {}, {}, 3, 13);
}

std::vector<rules::engine::Findings> evaluated(const NativeExecutionBatch& batch) {
    // One empty observation map is supplied for each request, because a different number is an
    // error.
    auto findings = evaluate_execution_batch(batch, std::vector<Observations>(batch.requests.size()));
    if (!findings) {
        throw std::runtime_error(findings.error());
    }
    return std::move(findings).value();
}

// Too few and too many maps both fail. The wording follows each count separately: one request or
// map takes the singular, and zero takes the plural, as in 0 requests but 1 observation map was
// supplied.
TEST(EvaluateExecutionBatch, ObservationsMustMatchTheRequestsInNumber) {
    const struct {
        std::size_t requests;
        std::size_t maps;
        const char* message;
    } cases[] = {
        {1, 0, "Native execution batch has 1 request but 0 observation maps were supplied."},
        {2, 1, "Native execution batch has 2 requests but 1 observation map was supplied."},
        {1, 2, "Native execution batch has 1 request but 2 observation maps were supplied."},
        {0, 1, "Native execution batch has 0 requests but 1 observation map was supplied."},
        {2, 3, "Native execution batch has 2 requests but 3 observation maps were supplied."},
    };
    for (const auto& c : cases) {
        std::vector<RequestInput> requests;
        for (std::size_t i = 0; i < c.requests; ++i) {
            requests.push_back(request("# a\n", {"TFH002"}));
        }
        const auto planned = plan_execution_batch(std::move(requests), {}, {}, 3, 13);
        const auto found = evaluate_execution_batch(planned.batch, std::vector<Observations>(c.maps));
        ASSERT_FALSE(found) << c.message;
        EXPECT_EQ(found.error(), c.message);
    }
}

TEST(EvaluateExecutionBatch, TheLowestIndexedFailingRequestNamesTheError) {
    std::vector<std::string> sources(64, "# remark\n");
    std::vector<RequestInput> requests;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        requests.push_back(request(sources[i], {"TFH002"}));
        if (i == 9 || i == 20 || i == 63) {
            // Indexing creates the entry, and its presence is enough to fail, because the rule is
            // not among the request's codes. Request 9 yields TFX109, the name expected below.
            requests.back().context.options["TFX" + std::to_string(100 + i)];
        }
    }
    const auto planned = plan_execution_batch(std::move(requests), {}, {}, 3, 13);
    // Requests 20 and 63 fail too, and which failure is met first may vary between runs. Repeating
    // the evaluation checks that the lowest index still wins.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const auto result =
            evaluate_execution_batch(planned.batch, std::vector<Observations>(sources.size()));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "Native options supplied for unselected rule TFX109.");
    }
}

TEST(EvaluateExecutionBatch, FindingsComeInRequestAndCodeOrder) {
    std::vector<RequestInput> requests;
    requests.push_back(request("# a\nx = 1  # b\n", {"TFH002", "TFX001", "TFH002"}));
    requests.push_back(request("y = 2\n", {"TFH002"}));
    requests.push_back(request("# c\n", {}));
    const auto planned = plan_execution_batch(std::move(requests), {}, {}, 3, 13);
    // Lines count from 1 and columns from 0: in the second line, five characters and two spaces
    // precede the mark, giving column 7. The two findings appear once for each listing of TFH002,
    // while TFX001 between them adds none. The third request has a remark but no codes, so its
    // list is empty yet still present.
    const std::vector<rules::engine::Findings> expected = {
        {location_fault("TFH002", 1, 0), location_fault("TFH002", 2, 7),
         location_fault("TFH002", 1, 0), location_fault("TFH002", 2, 7)},
        {},
        {},
    };
    EXPECT_EQ(evaluated(planned.batch), expected);
}

TEST(EvaluateExecutionBatch, RepeatedAndConcurrentEvaluationsAgree) {
    const auto sources = corpus(300);
    const auto planned = plan_corpus(sources);
    const auto first = evaluated(planned.batch);
    EXPECT_EQ(evaluated(planned.batch), first);
    // Sized before the threads start, so references to the slots stay valid. Each thread writes
    // only its own slot and needs no lock.
    std::vector<std::vector<rules::engine::Findings>> results(6);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&] { result = evaluated(planned.batch); });
    }
    // All threads must be joined before the slots are read, or the comparison would race with
    // their writes.
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        EXPECT_EQ(result, first);
    }
}

// The findings handed over, turned back into rows, by request.
std::vector<rules::engine::Findings> collected(const NativeExecutionBatch& batch) {
    FindingTexts texts;
    std::vector<rules::engine::Findings> findings(batch.requests.size());
    // Counts deliveries for each request, so that a lost or doubled one is noticed even when it
    // carries no findings.
    std::vector<int> handed(batch.requests.size(), 0);
    // Number 0 means that the text is absent; other numbers are looked up in the shared table.
    const auto text = [&](std::uint32_t number) {
        return number == 0 ? std::nullopt : std::optional<std::string>(texts.text(number));
    };
    const auto result = evaluate_execution_batch_collected(
        batch, std::vector<Observations>(batch.requests.size()), texts,
        [&](std::span<const FinishedRequest> finished) {
            for (const FinishedRequest& request : finished) {
                // The position in the span says nothing about the request, so the index carried
                // along decides where the findings go.
                ++handed[request.index];
                for (const NumberedFinding& finding : request.findings) {
                    findings[request.index].push_back(rules::engine::NativeFaultRow{
                        std::string(texts.text(finding.code)), text(finding.message),
                        text(finding.remediation), text(finding.path), finding.line,
                        finding.column});
                }
            }
        });
    if (!result) {
        throw std::runtime_error(result.error());
    }
    // Checked only after a successful evaluation. A request without findings must also be handed
    // over exactly once, which comparing the lists could not show.
    for (std::size_t i = 0; i < handed.size(); ++i) {
        EXPECT_EQ(handed[i], 1) << "request " << i;
    }
    return findings;
}

// Each worker gathers the findings of its requests in room it keeps from one request to the
// next: requests with many findings, few and none, in any order, hand over their own and no
// others, also past the most rows a worker keeps room for.
TEST(EvaluateExecutionBatch, CollectedFindingsAreThoseOfEachRequest) {
    auto sources = corpus(300);
    for (const std::size_t lines : {20000, 3000, 40}) {
        std::string source;
        for (std::size_t line = 0; line < lines; ++line) {
            source += "# remark " + std::to_string(line % 7) + "\n";
        }
        // The remainder spreads the long sources among the short ones: 20000 % 97 is 18, 3000 % 97
        // is 90 and 40 % 97 is 40. The last insertion moves the source of 3000 lines on to
        // position 91.
        sources.insert(sources.begin() + static_cast<std::ptrdiff_t>(lines % 97), source);
    }
    const auto planned = plan_corpus(sources);
    const auto expected = evaluated(planned.batch);
    EXPECT_EQ(collected(planned.batch), expected);
    // The second pass evaluates the same plan with a new text table, so rows left over from the
    // first would show up as a difference.
    EXPECT_EQ(collected(planned.batch), expected);
}

// Here planning runs inside the threads as well, and they share nothing but the constant sources.
// The expected lists are computed beforehand on a single calling thread.
TEST(EvaluateExecutionBatch, ThreadsPlanAndEvaluateAtOnce) {
    const auto sources = corpus(200);
    const auto expected = evaluated(plan_corpus(sources).batch);
    std::vector<std::vector<rules::engine::Findings>> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&] {
            for (int round = 0; round < 3; ++round) {
                result = evaluated(plan_corpus(sources).batch);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        EXPECT_EQ(result, expected);
    }
}

}  // namespace
}  // namespace tovra::native::batch
