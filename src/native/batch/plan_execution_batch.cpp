#include "native/batch/plan_execution_batch.hpp"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "native/rules/questions/plan_project_queries.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::native::batch {
namespace {

using facts::program::ProgramHandle;
using rules::engine::NativeProjectModule;
using rules::engine::NativeProjectQuery;

std::vector<std::optional<NativeExecutionRequest>> parse_requests(
    std::vector<RequestInput>& inputs, std::uint8_t major, std::uint8_t minor) {
    std::vector<std::string_view> sources;
    sources.reserve(inputs.size());
    for (const auto& input : inputs) {
        sources.push_back(input.source);
    }
    auto programs = ProgramHandle::parse_many(sources, major, minor);
    std::vector<std::optional<NativeExecutionRequest>> requests;
    requests.reserve(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!programs[i]) {
            requests.emplace_back();
            continue;
        }
        requests.emplace_back(NativeExecutionRequest{std::move(*programs[i]),
                                                     std::move(inputs[i].rule_codes),
                                                     std::move(inputs[i].context)});
    }
    return requests;
}

std::vector<std::vector<NativeProjectQuery>> plan_request_queries(
    const std::vector<std::optional<NativeExecutionRequest>>& requests) {
    return platform::workers::parallel_map(
        requests, [](const std::optional<NativeExecutionRequest>& request) {
            if (!request) {
                return std::vector<NativeProjectQuery>{};
            }
            return rules::questions::plan_project_queries(request->program, request->rule_codes,
                                                          request->context);
        });
}

// The program of each request path; of the last request when several share a path.
std::unordered_map<std::string_view, const ProgramHandle*> request_program(
    const std::vector<std::optional<NativeExecutionRequest>>& requests) {
    std::unordered_map<std::string_view, const ProgramHandle*> programs;
    for (const auto& request : requests) {
        if (request) {
            programs.insert_or_assign(request->context.path, &request->program);
        }
    }
    return programs;
}

// The project files as project modules, in their order, parsing only those that are no request.
std::vector<NativeProjectModule> project_modules(
    std::vector<ProjectFileInput>& files,
    const std::vector<std::optional<NativeExecutionRequest>>& requests, std::uint8_t major,
    std::uint8_t minor) {
    const auto shared = request_program(requests);
    std::vector<std::string_view> sources;
    for (const auto& file : files) {
        if (!shared.contains(file.path)) {
            sources.push_back(file.source);
        }
    }
    auto parsed = ProgramHandle::parse_many(sources, major, minor);
    std::vector<NativeProjectModule> modules;
    modules.reserve(files.size());
    std::size_t next_parsed = 0;
    for (auto& file : files) {
        const auto request = shared.find(file.path);
        std::optional<ProgramHandle> program;
        if (request != shared.end()) {
            program = *request->second;
        } else {
            program = std::move(parsed[next_parsed++]);
        }
        if (program) {
            modules.push_back(
                NativeProjectModule{std::move(file.path), std::move(file.scope),
                                    std::move(file.module_parts), std::move(*program)});
        }
    }
    return modules;
}

}  // namespace

PlannedBatch plan_execution_batch(std::vector<RequestInput> requests,
                                  std::vector<ProjectFileInput> project_files,
                                  std::vector<std::string> entrypoint_modules,
                                  std::uint8_t major, std::uint8_t minor) {
    PlannedBatch planned;
    planned.batch.requests = parse_requests(requests, major, minor);
    planned.questions = plan_request_queries(planned.batch.requests);
    for (std::size_t i = 0; i < planned.batch.requests.size(); ++i) {
        if (!planned.batch.requests[i]) {
            planned.unparsed.push_back(i);
        }
    }
    planned.batch.plane.modules =
        project_modules(project_files, planned.batch.requests, major, minor);
    planned.batch.plane.entrypoint_modules = std::move(entrypoint_modules);
    return planned;
}

}  // namespace tovra::native::batch
