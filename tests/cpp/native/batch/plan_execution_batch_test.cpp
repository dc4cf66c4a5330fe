/*
 * Checks what planning makes of requests and project files before evaluation: which requests
 * parsed, which program each project module refers to, and what is carried over unchanged.
 * Requests and files are moved into plan_execution_batch, which answers a batch, the questions of
 * each request and the indexes of the unparsed requests. Two tests pass the batch on to
 * evaluate_execution_batch, to show that results still line up with the requests.
 */
#include "native/batch/plan_execution_batch.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/batch/batch_fixtures.hpp"
#include "native/batch/evaluate_execution_batch.hpp"
#include "native/rules/support/printing.hpp"

namespace tovra::native::batch {
namespace {

using testing::project_file;
using testing::request;

TEST(PlanExecutionBatch, EmptyBatch) {
    auto planned = plan_execution_batch({}, {}, {}, 3, 13);
    EXPECT_TRUE(planned.batch.requests.empty());
    EXPECT_TRUE(planned.batch.plane.modules.empty());
    EXPECT_TRUE(planned.questions.empty());
    EXPECT_TRUE(planned.unparsed.empty());
    const auto findings = evaluate_execution_batch(planned.batch, {});
    ASSERT_TRUE(findings);
    EXPECT_TRUE(findings.value().empty());
}

TEST(PlanExecutionBatch, UnparsedRequestsAreListedAndHaveNoFindings) {
    std::vector<RequestInput> requests;
    // This text holds the same remark that gives the next request its one finding, so an empty
    // result here comes from the failed parse and not from a lack of anything to report.
    requests.push_back(request("x = (\n# remark\n", {"TFH002"}));
    requests.push_back(request("# remark\n", {"TFH002"}));
    requests.push_back(request("def f(:\n", {"TFH002"}));
    // Valid for 3.12, refused for 3.11: parsing follows the target version.
    requests.push_back(request("def f[T](x: T) -> T:\n    return x\n", {"TFH002"}));
    auto planned = plan_execution_batch(std::move(requests), {}, {"pkg.main"}, 3, 11);
    EXPECT_EQ(planned.unparsed, (std::vector<std::size_t>{0, 2, 3}));
    // Unparsed requests keep their slot, in the questions as in the findings below, so an index
    // means the same request throughout.
    ASSERT_EQ(planned.questions.size(), 4u);
    for (const auto& questions : planned.questions) {
        EXPECT_TRUE(questions.empty());
    }
    EXPECT_EQ(planned.batch.plane.entrypoint_modules, std::vector<std::string>{"pkg.main"});
    const auto findings =
        evaluate_execution_batch(planned.batch, std::vector<rules::engine::Observations>(4));
    ASSERT_TRUE(findings);
    ASSERT_EQ(findings.value().size(), 4u);
    EXPECT_TRUE(findings.value()[0].empty());
    EXPECT_EQ(findings.value()[1].size(), 1u);
    EXPECT_TRUE(findings.value()[2].empty());
    EXPECT_TRUE(findings.value()[3].empty());
}

TEST(PlanExecutionBatch, ProjectFilesShareTheProgramOfTheLastRequestWithTheirPath) {
    std::vector<RequestInput> requests;
    requests.push_back(request("a = 1\n", {}, "src/pkg/a.py"));
    requests.push_back(request("a = 2\n", {}, "src/pkg/a.py"));
    requests.push_back(request("b = (\n", {}, "src/pkg/b.py"));
    requests.push_back(request("e = 1\n", {}, "src/pkg/e.py"));
    requests.push_back(request("e = (\n", {}, "src/pkg/e.py"));
    std::vector<ProjectFileInput> files;
    files.push_back(project_file("src/pkg/c.py", "c = 1\n"));
    files.push_back(project_file("src/pkg/a.py", "ignored = (\n"));  // the request's program
    files.push_back(project_file("src/pkg/b.py", "b = 1\n"));        // its request did not parse
    files.push_back(project_file("src/pkg/d.py", "d = (\n"));        // left out
    files.push_back(project_file("src/pkg/c.py", "c = 2\n"));        // parsed again: no request
    files.push_back(project_file("src/pkg/e.py", "e = 2\n"));        // the last request that parsed
    auto planned = plan_execution_batch(std::move(requests), std::move(files), {}, 3, 13);
    EXPECT_EQ(planned.unparsed, (std::vector<std::size_t>{2, 4}));
    const auto& modules = planned.batch.plane.modules;
    // Six files give five modules in the order of the files: c.py, a.py, b.py, c.py again and
    // e.py. Only d.py goes, as neither the file nor a request supplies a program for it.
    ASSERT_EQ(modules.size(), 5u);
    // Addresses are compared, not texts: the module has to share the request's program rather than
    // hold an equal one. Request 4 has the same path but did not parse, so request 3 supplies it.
    EXPECT_EQ(&modules[4].program.data(), &planned.batch.requests[3]->program.data());
    EXPECT_EQ(modules[0].path, "src/pkg/c.py");
    EXPECT_EQ(modules[0].program.source(), "c = 1\n");
    EXPECT_EQ(modules[1].path, "src/pkg/a.py");
    EXPECT_EQ(&modules[1].program.data(), &planned.batch.requests[1]->program.data());
    EXPECT_EQ(modules[2].path, "src/pkg/b.py");
    EXPECT_EQ(modules[2].program.source(), "b = 1\n");
    EXPECT_EQ(modules[3].program.source(), "c = 2\n");
    EXPECT_EQ(modules[1].scope, "root");
    // The module parts are not worked out from the path, which would end in "a" here.
    EXPECT_EQ(modules[1].module_parts, (std::vector<std::string>{"pkg", "m"}));
}

TEST(PlanExecutionBatch, RequestsKeepTheirCodesAndContext) {
    std::vector<RequestInput> requests;
    // The repeated code and its place after TFX001 must both survive, so planning may neither sort
    // the codes nor remove duplicates.
    requests.push_back(request("x = 1\n", {"TFH002", "TFX001", "TFH002"}));
    requests.back().context.thresholds["max_file_lines"] = 7;
    requests.back().context.observations["q"] = {"kept until evaluation"};
    // Copied before the requests are moved into the planner, as the original can't be read after
    // that.
    const auto expected_context = requests.back().context;
    auto planned = plan_execution_batch(std::move(requests), {}, {}, 3, 13);
    ASSERT_TRUE(planned.batch.requests[0]);
    EXPECT_EQ(planned.batch.requests[0]->rule_codes,
              (std::vector<std::string>{"TFH002", "TFX001", "TFH002"}));
    EXPECT_EQ(planned.batch.requests[0]->context, expected_context);
}

}  // namespace
}  // namespace tovra::native::batch
