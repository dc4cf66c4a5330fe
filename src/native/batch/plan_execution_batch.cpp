#include "native/batch/plan_execution_batch.hpp"

#include <algorithm>
#include <numeric>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "native/questions/plan_project_queries.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::native::batch {
namespace {

using facts::program::ProgramHandle;
using rules::engine::NativeProjectModule;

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

// The project files as project modules, in their order, without those that do not parse. A file
// parsed with the requests (`attempted`) keeps what that gave (`parsed`); another shares the
// program of the last request with its path that parsed, or else is parsed now.
std::vector<NativeProjectModule> project_modules(
    std::vector<ProjectFileInput>& files, const std::vector<bool>& attempted,
    std::vector<std::optional<ProgramHandle>>& parsed,
    const std::vector<std::optional<NativeExecutionRequest>>& requests, std::uint8_t major,
    std::uint8_t minor) {
    const auto shared = request_program(requests);
    std::vector<std::string_view> late_sources;
    std::vector<std::size_t> late_files;
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (attempted[f]) {
            continue;
        }
        if (const auto request = shared.find(files[f].path); request != shared.end()) {
            parsed[f] = *request->second;
        } else {
            late_files.push_back(f);
            late_sources.push_back(files[f].source);
        }
    }
    auto late = ProgramHandle::parse_many(late_sources, major, minor);
    for (std::size_t k = 0; k < late_files.size(); ++k) {
        parsed[late_files[k]] = std::move(late[k]);
    }
    std::vector<NativeProjectModule> modules;
    modules.reserve(files.size());
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (parsed[f]) {
            auto& file = files[f];
            modules.push_back(NativeProjectModule{std::move(file.path), std::move(file.scope),
                                                  std::move(file.module_parts),
                                                  std::move(*parsed[f])});
        }
    }
    return modules;
}

// The indices of the sources, the longest first: the costliest parses start first, so that the
// workers finish together.
std::vector<std::size_t> longest_first(const std::vector<std::string_view>& sources) {
    std::vector<std::size_t> order(sources.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return sources[a].size() > sources[b].size();
    });
    return order;
}

// Parses the sources on the worker pool, the longest first, and runs `parsed(i, program)` on the
// worker for each one that parsed, while its tree is fresh.
template <class Parsed>
void parse_each(const std::vector<std::string_view>& sources, std::uint8_t major,
                std::uint8_t minor, Parsed&& parsed) {
    platform::workers::for_each_index_collected(
        longest_first(sources),
        [&](std::size_t i) {
            if (auto program = ProgramHandle::parse(sources[i], major, minor)) {
                parsed(i, std::move(program).value());
            }
        },
        [](std::span<const std::size_t>) {});
}

}  // namespace

PlannedBatch plan_execution_batch(std::vector<RequestInput> requests,
                                  std::vector<ProjectFileInput> project_files,
                                  std::vector<std::string> entrypoint_modules, std::uint8_t major,
                                  std::uint8_t minor) {
    const std::size_t request_count = requests.size();
    PlannedBatch planned;
    planned.batch.requests.resize(request_count);
    planned.questions.resize(request_count);
    // A project file with the path of a request shares the program of the last request with
    // that path that parses; the other project files are parsed with the requests, in one pass.
    std::vector<std::string_view> sources;
    std::vector<std::size_t> own_files;  // the project files parsed with the requests
    std::vector<bool> attempted(project_files.size(), false);
    sources.reserve(request_count + project_files.size());
    {
        std::unordered_set<std::string_view> request_paths;
        for (const auto& request : requests) {
            sources.push_back(request.source);
            request_paths.insert(request.context.path);
        }
        for (std::size_t f = 0; f < project_files.size(); ++f) {
            if (!request_paths.contains(project_files[f].path)) {
                own_files.push_back(f);
                attempted[f] = true;
                sources.push_back(project_files[f].source);
            }
        }
    }
    std::vector<std::optional<ProgramHandle>> file_programs(project_files.size());
    parse_each(sources, major, minor, [&](std::size_t i, ProgramHandle program) {
        if (i >= request_count) {
            file_programs[own_files[i - request_count]].emplace(std::move(program));
            return;
        }
        auto& input = requests[i];
        auto& request = planned.batch.requests[i].emplace(NativeExecutionRequest{
            std::move(program), std::move(input.rule_codes), std::move(input.context)});
        planned.questions[i] = questions::plan_project_queries(
            request.program, request.rule_codes, request.context);
    });
    for (std::size_t i = 0; i < request_count; ++i) {
        if (!planned.batch.requests[i]) {
            planned.unparsed.push_back(i);
        }
    }
    planned.batch.plane.modules = project_modules(project_files, attempted, file_programs,
                                                  planned.batch.requests, major, minor);
    planned.batch.plane.entrypoint_modules = std::move(entrypoint_modules);
    return planned;
}

}  // namespace tovra::native::batch
